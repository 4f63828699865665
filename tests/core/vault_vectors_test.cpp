// Vault files made by an independent implementation (scripts/make_vault_vectors.py): each
// NAME.bin opens with the password in NAME.expect to the payload given there, or fails
// with the error given there.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/app_error.hpp"
#include "core/sample_payloads.hpp"
#include "core/vault_format.hpp"
#include "support/vectors.hpp"

namespace vault::core {
namespace {

// expect holds either the word "payload", in which case payload has the JSON to compare with, or a
// full error line as error_line() builds it.
struct Expectation {
  std::string password;
  std::string expect;
  std::string payload;
};

Expectation read_expectation(const std::string& name) {
  std::ifstream in(test::vector_path("vault/" + name + ".expect"), std::ios::binary);
  EXPECT_TRUE(in) << "missing " << name << ".expect";
  Expectation out;
  std::string line;
  while (std::getline(in, line)) {
    // Splitting at the first ": " lets the value contain that sequence itself, as in "expect:
    // error X a: b". Lines without it are skipped, and a repeated key overwrites the earlier
    // value.
    const auto colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    const std::string value = line.substr(colon + 2);
    if (key == "password") out.password = value;
    if (key == "expect") out.expect = value;
    if (key == "payload") out.payload = value;
  }
  return out;
}

// Produces "error <code name> <message>", the form used in the .expect files, so one string
// comparison covers both code and wording.
std::string error_line(const AppError& error) {
  return "error " + std::string(error_code_name(error.code)) + " " + error.message;
}

// Opens the way unlock does: header first, then the key from the header's salt and costs.
Result<OpenedVault> open_with_password(const std::vector<std::uint8_t>& bytes, const std::string& password) {
  // A file of impossible size goes straight to open_vault, so the error is the one open_vault
  // gives for the size, not a header parsing error, and no key derivation is paid for. The key
  // passed has no bearing on that.
  if (bytes.size() < MIN_VAULT_FILE_BYTES || bytes.size() > MAX_VAULT_FILE_BYTES) {
    return open_vault(bytes, VaultKey{});
  }
  auto header = parse_vault_header(bytes);
  if (!header) return tl::unexpected(header.error());
  auto key = derive_key(SecretString(password), header->salt, header->kdf);
  if (!key) return tl::unexpected(key.error());
  return open_vault(bytes, *key);
}

class VaultVectorTest : public ::testing::TestWithParam<std::string> {};

// The .expect file decides the branch: on success the payload's JSON must match as text, on
// failure the whole error line must.
TEST_P(VaultVectorTest, OpensAsTheIndependentImplementationSays) {
  const Expectation expectation = read_expectation(GetParam());
  const auto bytes = test::read_file_bytes(test::vector_path("vault/" + GetParam() + ".bin"));
  const auto opened = open_with_password(bytes, expectation.password);
  if (expectation.expect == "payload") {
    ASSERT_TRUE(opened) << opened.error().message;
    // Writing back what was read gives the very bytes the other implementation sealed.
    EXPECT_EQ(test::payload_json(opened->payload), expectation.payload);
  } else {
    ASSERT_FALSE(opened);
    EXPECT_EQ(error_line(opened.error()), expectation.expect);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, VaultVectorTest,
                         ::testing::Values("one_lane_mixed", "four_lanes_mixed", "unicode_password_empty",
                                           "wrong_password", "tampered_tag", "tampered_nonce", "truncated_74_bytes",
                                           "format_version_2", "memory_4096_kib", "payload_without_settings",
                                           "auto_lock_7_minutes"),
                         [](const auto& info) { return info.param; });

TEST(VaultVectorHeaderTest, OurHeaderForTheSameFieldsIsTheOtherImplementationsHeader) {
  const auto bytes = test::read_file_bytes(test::vector_path("vault/four_lanes_mixed.bin"));
  const auto header = parse_vault_header(bytes);
  ASSERT_TRUE(header);
  // Memory in KiB, passes and lanes, checked as literals so that a parser and encoder that swap
  // two fields in the same way cannot pass.
  EXPECT_EQ(header->kdf, (KdfParams{8192, 2, 4}));
  const HeaderBytes encoded = encode_vault_header(*header);
  // Compares the header's length only; the sealed data after it in the file is not looked at.
  EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), bytes.begin()));
}

}  // namespace
}  // namespace vault::core
