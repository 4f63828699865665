/*
 * Checks TOTP code generation against published RFC vectors and then at its edges: period
 * boundaries, out-of-range settings, huge times and undecodable secrets. The tests build a
 * TotpConfig directly, bypassing the input parser, so they show what the generator does with
 * stored values nobody has validated. Clock conversion and JSON encoding, the steps before and
 * after generation, are tested separately at the end.
 */
#include "tools/totp.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vault::tools {
namespace {

using core::TotpAlgorithm;
using core::TotpConfig;
using core::TotpError;

// The ASCII keys of RFC 6238 Appendix B ("1234567890" repeated to 20, 32 and 64 bytes).
constexpr const char* SHA1_KEY = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
// 32 bytes are 256 bits, which need 52 Base32 characters; four '=' pad them to a multiple of
// eight, so decoding must accept padding.
constexpr const char* SHA256_KEY = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA====";
constexpr const char* SHA512_KEY =
    "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNA=";

TotpConfig config_of(const char* secret, TotpAlgorithm algorithm, std::uint8_t digits, std::uint32_t period) {
  TotpConfig config;
  config.secret.assign(secret);
  config.algorithm = algorithm;
  config.digits = digits;
  config.period = period;
  return config;
}

// Returns an owned copy, since the view would dangle once the local result is gone. A failed
// generation is recorded and yields an empty string, which then mismatches the expected code too;
// ASSERT cannot be used in a function that returns a value.
std::string code_at(const TotpConfig& config, std::uint64_t t) {
  auto code = generate_code(config, t);
  EXPECT_TRUE(code.has_value());
  return code ? std::string(code->code.view()) : std::string();
}

struct Rfc6238Case {
  std::uint64_t time;
  const char* sha1;
  const char* sha256;
  const char* sha512;
};

class Rfc6238 : public ::testing::TestWithParam<Rfc6238Case> {};

TEST_P(Rfc6238, AppendixBCodes) {
  const auto& c = GetParam();
  EXPECT_EQ(code_at(config_of(SHA1_KEY, TotpAlgorithm::Sha1, 8, 30), c.time), c.sha1);
  EXPECT_EQ(code_at(config_of(SHA256_KEY, TotpAlgorithm::Sha256, 8, 30), c.time), c.sha256);
  EXPECT_EQ(code_at(config_of(SHA512_KEY, TotpAlgorithm::Sha512, 8, 30), c.time), c.sha512);
}

// The last time exceeds 32 bits, so it also checks that seconds are not narrowed. The lambda puts
// a letter and the time in the test name, such as T59.
INSTANTIATE_TEST_SUITE_P(Totp, Rfc6238,
                         ::testing::Values(Rfc6238Case{59, "94287082", "46119246", "90693936"},
                                           Rfc6238Case{1111111109, "07081804", "68084774", "25091201"},
                                           Rfc6238Case{1111111111, "14050471", "67062674", "99943326"},
                                           Rfc6238Case{1234567890, "89005924", "91819424", "93441116"},
                                           Rfc6238Case{2000000000, "69279037", "90698825", "38618901"},
                                           Rfc6238Case{20000000000, "65353130", "77737706", "47863826"}),
                         [](const auto& info) { return "T" + std::to_string(info.param.time); });

TEST(Totp, Rfc4226AppendixDHotpValues) {
  // With a 30-second period, T = 30 * count selects HOTP counter `count`.
  const char* expected[] = {"755224", "287082", "359152", "969429", "338314",
                            "254676", "287922", "162583", "399871", "520489"};
  const TotpConfig config = config_of(SHA1_KEY, TotpAlgorithm::Sha1, 6, 30);
  for (std::uint64_t count = 0; count < 10; ++count) {
    EXPECT_EQ(code_at(config, count * 30), expected[count]) << "counter " << count;
  }
}

TEST(Totp, RemainingSecondsAndCounterAtPeriodEdges) {
  const TotpConfig config = config_of(SHA1_KEY, TotpAlgorithm::Sha1, 6, 30);
  auto at0 = generate_code(config, 0);
  auto at59 = generate_code(config, 59);
  auto at60 = generate_code(config, 60);
  ASSERT_TRUE(at0 && at59 && at60);
  EXPECT_EQ(at0->remaining_seconds, 30u);
  // 59 % 30 is 29, leaving 1 second. At 60 the remainder is 0 and a full period is left, so the
  // result runs from 30 down to 1 and does not reach 0.
  EXPECT_EQ(at59->remaining_seconds, 1u);
  EXPECT_EQ(at60->remaining_seconds, 30u);
  EXPECT_EQ(at0->code, "755224");  // counter 0
  EXPECT_EQ(at59->code, "287082");  // counter 1
  EXPECT_EQ(at60->code, "359152");  // counter 2
}

TEST(Totp, OutOfRangeStoredValuesFallBackToDefaults) {
  // Period 0 means 30; digits outside 6..8 mean 6.
  for (std::uint8_t digits : {0, 5, 9, 255}) {
    // Time 59 divided by the fallback period 30 selects counter 1, whose six-digit code is 287082.
    auto code = generate_code(config_of(SHA1_KEY, TotpAlgorithm::Sha1, digits, 0), 59);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->code, "287082") << int(digits);
    EXPECT_EQ(code->period, 30u);
    EXPECT_EQ(code->remaining_seconds, 1u);
  }
  auto seven = generate_code(config_of(SHA1_KEY, TotpAlgorithm::Sha1, 7, 30), 59);
  ASSERT_TRUE(seven);
  // The same number cut to seven digits: 94287082 modulo 10000000.
  EXPECT_EQ(seven->code, "4287082");
}

TEST(Totp, LeadingZerosAreKept) {
  // 1111111109 gives 07081804 with 8 digits; with 6 digits the same number's low part.
  auto eight = generate_code(config_of(SHA1_KEY, TotpAlgorithm::Sha1, 8, 30), 1111111109);
  auto six = generate_code(config_of(SHA1_KEY, TotpAlgorithm::Sha1, 6, 30), 1111111109);
  ASSERT_TRUE(eight && six);
  EXPECT_EQ(eight->code, "07081804");
  // 7081804 modulo 1000000 is 81804, which is padded back to six digits.
  EXPECT_EQ(six->code, "081804");
}

TEST(Totp, HugePeriodAndTimeDoNotOverflow) {
  auto code = generate_code(config_of(SHA1_KEY, TotpAlgorithm::Sha1, 6, 4294967295u), UINT64_MAX);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->period, 4294967295u);
  // UINT64_MAX is an exact multiple of 4294967295, so the remainder is 0 and the whole period
  // remains. Adding the period to the time to find the next boundary would overflow here.
  EXPECT_EQ(code->remaining_seconds, 4294967295u - static_cast<std::uint32_t>(UINT64_MAX % 4294967295u));
  EXPECT_EQ(code->code.size(), 6u);
}

TEST(Totp, UndecodableStoredSecretFails) {
  // Blanks and hyphens are skipped in decoding, so this text holds no key bytes.
  auto empty = generate_code(config_of("  - ", TotpAlgorithm::Sha1, 6, 30), 0);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), (TotpError{TotpError::Kind::EmptySecret, {}}));
  auto bad = generate_code(config_of("ABC1", TotpAlgorithm::Sha1, 6, 30), 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), (TotpError{TotpError::Kind::InvalidBase32, "Invalid Base32 character '1'"}));
}

TEST(Totp, ClockBeforeEpochFails) {
  using namespace std::chrono;
  // One second before the epoch has to be an error, because as an unsigned number it would become
  // a huge time.
  auto before = unix_seconds_of(system_clock::time_point(-seconds(1)));
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error(), (TotpError{TotpError::Kind::ClockBackwards, {}}));
  // Fractions are cut off, not rounded: rounding 59.999 up to 60 would move to the next code
  // early.
  EXPECT_EQ(unix_seconds_of(system_clock::time_point(milliseconds(59'999))).value(), 59u);
  EXPECT_EQ(unix_seconds_of(system_clock::time_point()).value(), 0u);
}

TEST(Totp, EncodesCompactJsonInFieldOrder) {
  TotpCode code;
  code.code.assign("012345");
  code.remaining_seconds = 17;
  code.period = 30;
  // The code is written as a JSON string, which keeps its leading zero; the two durations are
  // plain numbers.
  EXPECT_EQ(encode_totp_code(std::move(code)), R"({"code":"012345","remaining_seconds":17,"period":30})");
}

}  // namespace
}  // namespace vault::tools
