/*
 * Checks the Argon2id wrapper: the published tag on several thread counts, the refusal of bad
 * costs, the dependence on salt and password, and the default thread count. Costs are given as
 * memory in KiB, passes and lanes. Lanes are part of the computation and change the result, while
 * threads affect just how the work is spread.
 */
#include "crypto/kdf.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/vectors.hpp"
#include "support/case_name.hpp"

namespace vault::crypto {
namespace {

using test::from_hex;
using test::to_hex;

// RFC 9106, section 5.3: Argon2id, version 0x13, with a secret and associated data.
struct Rfc9106Vector {
  std::vector<std::uint8_t> password = std::vector<std::uint8_t>(32, 0x01);
  std::vector<std::uint8_t> salt = std::vector<std::uint8_t>(16, 0x02);
  std::vector<std::uint8_t> secret = std::vector<std::uint8_t>(8, 0x03);
  std::vector<std::uint8_t> associated_data = std::vector<std::uint8_t>(12, 0x04);
  KdfParams costs{32, 3, 4};
  std::string tag_hex = "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659";

  // The thread count is the one input that varies, so the single published tag serves for each
  // parameter.
  [[nodiscard]] Argon2idInput input(std::uint32_t threads) const {
    return {password, salt, secret, associated_data, costs, threads};
  }
};

class Rfc9106Test : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Rfc9106Test, ArgonIdTagMatchesPublishedValueOnAnyThreadCount) {
  const Rfc9106Vector vector;
  std::vector<std::uint8_t> tag(32, 0xAA);
  KdfFailure failure{};
  ASSERT_TRUE(argon2id_hash(vector.input(GetParam()), tag, failure)) << failure.description;
  EXPECT_EQ(to_hex(tag.data(), tag.size()), vector.tag_hex);
}

// The vector has 4 lanes, so the list covers zero, fewer threads than lanes, as many, and far
// more.
INSTANTIATE_TEST_SUITE_P(Threads, Rfc9106Test, ::testing::Values(0u, 1u, 2u, 4u, 64u),
                         [](const auto& info) { return "threads_" + std::to_string(info.param); });

struct BadCostCase {
  std::string name;
  KdfParams costs;
  KdfFailureKind kind;
  std::string description;
};

class Argon2idCostTest : public ::testing::TestWithParam<BadCostCase> {};

TEST_P(Argon2idCostTest, RejectedCostsAreReportedWithTheLibrarysWordsAndZeroOutput) {
  const auto& c = GetParam();
  const std::vector<std::uint8_t> password{'p', 'w'};
  const std::vector<std::uint8_t> salt(SALT_BYTES, 7);
  // Filled with a non-zero byte so that the final check shows the failed call cleared the buffer.
  std::vector<std::uint8_t> out(KEY_BYTES, 0xAA);
  KdfFailure failure{};
  EXPECT_FALSE(argon2id_hash({password, salt, {}, {}, c.costs, 0}, out, failure));
  EXPECT_EQ(failure.kind, c.kind);
  EXPECT_EQ(failure.description, c.description);
  EXPECT_EQ(out, std::vector<std::uint8_t>(KEY_BYTES, 0));
}

// Memory must be at least 8 KiB per lane: 4 lanes need 32, so 31 fails. The last case asks for
// 2^24 lanes, one above Argon2's maximum, with 2^30 KiB, more than the 8 × 2^24 = 2^27 those lanes
// need, so the lane count and not the memory is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    Costs, Argon2idCostTest,
    ::testing::Values(
        BadCostCase{"memory_below_8_kib", {7, 1, 1}, KdfFailureKind::BadParams, "Memory cost is too small"},
        BadCostCase{"memory_below_8_per_lane", {31, 1, 4}, KdfFailureKind::BadParams, "Memory cost is too small"},
        BadCostCase{"no_passes", {8192, 0, 1}, KdfFailureKind::BadParams, "Time cost is too small"},
        BadCostCase{"no_lanes", {8192, 1, 0}, KdfFailureKind::BadParams, "Too few lanes"},
        BadCostCase{"lanes_2_pow_24", {1u << 30, 1, 1u << 24}, KdfFailureKind::BadParams, "Too many lanes"}),
    vault::test::CaseName{});

TEST(Argon2idTest, SaltAndPasswordEachChangeTheKeyAndTheSameInputRepeats) {
  const std::vector<std::uint8_t> password{'h', 'u', 'n', 't', 'e', 'r', '2'};
  const std::vector<std::uint8_t> other_password{'h', 'u', 'n', 't', 'e', 'r', '3'};
  const std::vector<std::uint8_t> salt(SALT_BYTES, 1);
  const std::vector<std::uint8_t> other_salt(SALT_BYTES, 2);
  const KdfParams cheap{8192, 1, 1};
  // Changes nothing but password and salt, so a differing key can come from those alone.
  auto run = [&](const std::vector<std::uint8_t>& pw, const std::vector<std::uint8_t>& s) {
    std::vector<std::uint8_t> out(KEY_BYTES);
    KdfFailure failure{};
    EXPECT_TRUE(argon2id_hash({pw, s, {}, {}, cheap, 0}, out, failure)) << failure.description;
    return out;
  };
  const auto key = run(password, salt);
  EXPECT_EQ(run(password, salt), key);
  EXPECT_NE(run(password, other_salt), key);
  EXPECT_NE(run(other_password, salt), key);
}

TEST(Argon2idTest, DefaultThreadsFollowLanesAndNeverExceedTheCores) {
  EXPECT_EQ(default_kdf_threads(1), 1u);
  // The value depends on the machine's cores, so the test can fix just the range from 1 to the
  // number of lanes.
  EXPECT_GE(default_kdf_threads(4), 1u);
  EXPECT_LE(default_kdf_threads(4), 4u);
  // Zero lanes are not valid costs, but the helper must still return a usable count.
  EXPECT_EQ(default_kdf_threads(0), 1u);
}

}  // namespace
}  // namespace vault::crypto
