/*
 * Compares HMAC tags over SHA-1, SHA-256 and SHA-512 with fixed hex strings. The rows concentrate
 * on key length, where the algorithm changes its treatment of the key: longer than the hash block,
 * and exactly one block.
 */
#include "tools/hmac.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vectors.hpp"
#include "support/case_name.hpp"

namespace vault::tools {
namespace {

using crypto::DigestAlgorithm;

// Views the message characters as bytes without copying and returns the tag as hex. The expected
// strings are lowercase, so the conversion has to be too.
std::string tag_hex(DigestAlgorithm algorithm, const std::vector<std::uint8_t>& key, std::string_view message) {
  const auto tag = hmac(algorithm, key,
                        std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()));
  return test::to_hex(tag.data(), tag.size());
}

// Gives the bytes 0, 1, 2 and so on, wrapping after 255. At 64 and 128 bytes all of them differ,
// so a dropped or reordered key byte changes the tag.
std::vector<std::uint8_t> counting_key(std::size_t size) {
  std::vector<std::uint8_t> key(size);
  for (std::size_t i = 0; i < size; ++i) key[i] = static_cast<std::uint8_t>(i);
  return key;
}

struct HmacCase {
  const char* name;
  DigestAlgorithm algorithm;
  std::vector<std::uint8_t> key;
  // Read up to its terminator when converted to a string_view, so a message cannot contain a zero
  // byte.
  const char* message;
  // Two digits per tag byte: 40 for SHA-1, 64 for SHA-256 and 128 for SHA-512.
  const char* expected_hex;
};

class HmacKnownAnswer : public ::testing::TestWithParam<HmacCase> {};

TEST_P(HmacKnownAnswer, MatchesIndependentImplementation) {
  const auto& c = GetParam();
  EXPECT_EQ(tag_hex(c.algorithm, c.key, c.message), c.expected_hex);
}

// Shared by the long-key rows. Their keys of 80 and 131 bytes exceed the block sizes, which are 64
// bytes for SHA-1 and SHA-256 and 128 for SHA-512.
constexpr const char* LONG_KEY_MESSAGE = "Test Using Larger Than Block-Size Key - Hash Key First";

// Keys longer than the block are hashed first (RFC 2202 case 6, RFC 4231 case 6); keys of
// exactly the block size are used as they are.
INSTANTIATE_TEST_SUITE_P(
    Hmac, HmacKnownAnswer,
    ::testing::Values(
        HmacCase{"Sha1KeyLongerThanBlock", DigestAlgorithm::Sha1, std::vector<std::uint8_t>(80, 0xAA),
                 LONG_KEY_MESSAGE, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        HmacCase{"Sha256KeyLongerThanBlock", DigestAlgorithm::Sha256, std::vector<std::uint8_t>(131, 0xAA),
                 LONG_KEY_MESSAGE, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        HmacCase{"Sha512KeyLongerThanBlock", DigestAlgorithm::Sha512, std::vector<std::uint8_t>(131, 0xAA),
                 LONG_KEY_MESSAGE,
                 "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
                 "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        HmacCase{"Sha1KeyOfExactlyOneBlock", DigestAlgorithm::Sha1, counting_key(64), "exact block",
                 "2bc27f87d7448c563e22f3524735328e7c2ac346"},
        HmacCase{"Sha256KeyOfExactlyOneBlock", DigestAlgorithm::Sha256, counting_key(64), "exact block",
                 "2d80a8c9f395ed25315bd070b8b21235a9b93d9d844816d0eea2be127429acd8"},
        HmacCase{"Sha512KeyOfExactlyOneBlock", DigestAlgorithm::Sha512, counting_key(128), "exact block",
                 "82e3e98d55f4702a9d259e2a7a63eefbeea6adcb807d908566ff80e430e67541"
                 "2ce9a71ac9700ad84988911e8fddf6447668cb1be4208ad7e33329813351424b"}),
    vault::test::CaseName{});

}  // namespace
}  // namespace vault::tools
