/*
 * Checks how a TOTP configuration is read from JSON, written back and wiped. Reading parses the
 * text first and then converts the value; missing optional members take defaults, and errors are
 * compared by their exact text. The algorithm has two spellings, one for storage and one for
 * display, and the reader accepts just the stored one. The wipe test looks at the old buffer
 * directly.
 */
#include "core/totp_config.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "support/case_name.hpp"

namespace vault::core {
namespace {

// Joins both steps into one result: a parse error is passed on as it is, so a test sees one kind
// of failure whichever step refused the text.
JsonResult<TotpConfig> read_totp(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return json_fail(document.error());
  return totp_config_from_json(*document);
}

std::string write_totp(const TotpConfig& config) {
  JsonWriter writer;
  totp_config_to_json(config, writer);
  return std::string(writer.view());
}

TEST(TotpAlgorithmNames, StoredAndDisplayNames) {
  EXPECT_EQ(totp_algorithm_stored_name(TotpAlgorithm::Sha1), "SHA1");
  EXPECT_EQ(totp_algorithm_stored_name(TotpAlgorithm::Sha256), "SHA256");
  EXPECT_EQ(totp_algorithm_stored_name(TotpAlgorithm::Sha512), "SHA512");
  EXPECT_EQ(totp_algorithm_display_name(TotpAlgorithm::Sha1), "Sha1");
  EXPECT_EQ(totp_algorithm_display_name(TotpAlgorithm::Sha256), "Sha256");
  EXPECT_EQ(totp_algorithm_display_name(TotpAlgorithm::Sha512), "Sha512");
  EXPECT_EQ(totp_algorithm_from_stored_name("SHA512"), TotpAlgorithm::Sha512);
  // The match is exact. Other letter case, a hyphen, a space or an empty name gives no algorithm,
  // and the display name Sha1 is refused as well.
  for (const char* wrong : {"sha1", "Sha1", "SHA-1", "SHA 256", ""}) {
    EXPECT_FALSE(totp_algorithm_from_stored_name(wrong)) << wrong;
  }
}

TEST(TotpConfigFromJson, OnlySecretGivesTheDefaults) {
  auto config = read_totp(R"({"secret":"JBSWY3DP"})");
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->secret, "JBSWY3DP");
  EXPECT_FALSE(config->issuer);
  EXPECT_FALSE(config->account);
  EXPECT_EQ(config->algorithm, TotpAlgorithm::Sha1);
  EXPECT_EQ(config->digits, 6);
  EXPECT_EQ(config->period, 30u);
  // The defaults are written out in full, while the absent issuer and account leave no key behind.
  EXPECT_EQ(write_totp(*config), R"({"secret":"JBSWY3DP","algorithm":"SHA1","digits":6,"period":30})");
}

// Null and the empty string differ: account null reads as absent and vanishes on writing, while
// the empty issuer is kept and written back. The secret keeps its hyphen, space and lower-case
// letters, and zero digits or period are read as given, so the reader does not judge whether the
// values are usable.
TEST(TotpConfigFromJson, ReadsEveryMemberAndNullAsAbsent) {
  auto config = read_totp(
      R"({"period":0,"digits":0,"algorithm":"SHA256","account":null,"issuer":"","secret":"AB-CD ef","x":{}})");
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->secret, "AB-CD ef");
  ASSERT_TRUE(config->issuer);
  EXPECT_EQ(*config->issuer, "");
  EXPECT_FALSE(config->account);
  EXPECT_EQ(config->algorithm, TotpAlgorithm::Sha256);
  EXPECT_EQ(config->digits, 0);
  EXPECT_EQ(config->period, 0u);
  EXPECT_EQ(write_totp(*config), R"({"secret":"AB-CD ef","issuer":"","algorithm":"SHA256","digits":0,"period":0})");

  // The largest values that fit: 255 for 8-bit digits and 4294967295, which is 2^32 - 1, for the
  // 32-bit period.
  auto widest = read_totp(R"({"secret":"A","account":"me","digits":255,"period":4294967295,"algorithm":"SHA512"})");
  ASSERT_TRUE(widest) << widest.error();
  EXPECT_EQ(widest->digits, 255);
  EXPECT_EQ(widest->period, 4294967295u);
  EXPECT_EQ(write_totp(*widest),
            R"({"secret":"A","account":"me","algorithm":"SHA512","digits":255,"period":4294967295})");
}

struct BadTotp {
  const char* name;
  const char* json;
  const char* reason;
};

class TotpConfigFromJsonRefuses : public ::testing::TestWithParam<BadTotp> {};

TEST_P(TotpConfigFromJsonRefuses, WithItsReason) {
  auto config = read_totp(GetParam().json);
  ASSERT_FALSE(config) << GetParam().json;
  EXPECT_EQ(config.error(), GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TotpConfigFromJsonRefuses,
    ::testing::Values(
        BadTotp{"not_an_object", R"("JBSWY3DP")", "invalid type: a string, expected an object"},
        BadTotp{"missing_secret", R"({"issuer":"a"})", "missing field `secret`"},
        BadTotp{"secret_null", R"({"secret":null})", "invalid type for `secret`: null, expected a string"},
        BadTotp{"algorithm_lower_case", R"({"secret":"A","algorithm":"sha256"})",
                "unknown variant `sha256`, expected one of `SHA1`, `SHA256`, `SHA512`"},
        BadTotp{"algorithm_display_name", R"({"secret":"A","algorithm":"Sha1"})",
                "unknown variant `Sha1`, expected one of `SHA1`, `SHA256`, `SHA512`"},
        BadTotp{"algorithm_hyphenated", R"({"secret":"A","algorithm":"SHA-1"})",
                "unknown variant `SHA-1`, expected one of `SHA1`, `SHA256`, `SHA512`"},
        BadTotp{"algorithm_null", R"({"secret":"A","algorithm":null})",
                "invalid type for `algorithm`: null, expected a string"},
        BadTotp{"digits_300", R"({"secret":"A","digits":300})",
                "invalid value for `digits`: integer out of range 0 to 255"},
        BadTotp{"digits_negative", R"({"secret":"A","digits":-1})",
                "invalid value for `digits`: integer out of range 0 to 255"},
        BadTotp{"digits_fraction", R"({"secret":"A","digits":6.0})",
                "invalid type for `digits`: a number, expected an integer"},
        BadTotp{"period_beyond_32_bits", R"({"secret":"A","period":4294967296})",
                "invalid value for `period`: integer out of range 0 to 4294967295"},
        BadTotp{"issuer_number", R"({"secret":"A","issuer":1})",
                "invalid type for `issuer`: an integer, expected a string or null"},
        BadTotp{"duplicate_secret", R"({"secret":"A","secret":"B"})", "duplicate field `secret`"},
        BadTotp{"duplicate_unknown", R"({"secret":"A","z":1,"z":1})", "duplicate field `z`"}),
    vault::test::CaseName{});

TEST(TotpConfigWipe, ZeroesTheSecretAndResetsNumbers) {
  TotpConfig config;
  config.secret = SecretString("JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI");  // beyond the inline buffer
  config.issuer = SecretString("Acme");
  config.account = SecretString("ana");
  config.algorithm = TotpAlgorithm::Sha256;
  config.digits = 8;
  config.period = 60;
  // The address and capacity are taken before the wipe, so the loop below can look at the same
  // bytes afterwards.
  const char* buffer = config.secret.data();
  const std::size_t capacity = config.secret.capacity();

  config.wipe();

  EXPECT_TRUE(config.secret.empty());
  EXPECT_EQ(config.secret.data(), buffer);  // the buffer stays, so its bytes can be checked
  // Runs over the whole capacity and not just the 32 characters stored, so leftovers beyond the
  // text would be found too.
  for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], 0) << i;
  EXPECT_FALSE(config.issuer);
  EXPECT_FALSE(config.account);
  EXPECT_EQ(config.digits, 0);
  EXPECT_EQ(config.period, 0u);
  // The algorithm is not secret text, and wipe leaves it as it was, while digits and period go to
  // 0 and not back to their defaults of 6 and 30.
  EXPECT_EQ(config.algorithm, TotpAlgorithm::Sha256);
}

}  // namespace
}  // namespace vault::core
