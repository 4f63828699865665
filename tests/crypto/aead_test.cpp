/*
 * Checks XChaCha20-Poly1305 sealing and opening against a published vector. The fixture holds
 * plaintext, associated data, key, nonce and the expected result; sealing must reproduce
 * ciphertext followed by tag, and opening must reverse it. Changed input, short input and wrongly
 * sized output buffers must be refused.
 */
#include "crypto/aead.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/vectors.hpp"

namespace vault::crypto {
namespace {

using test::from_hex;
using test::to_hex;

// draft-irtf-cfrg-xchacha, appendix A.3.1.
class XChaChaVectorTest : public ::testing::Test {
 protected:
  static constexpr std::string_view PLAINTEXT =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen "
      "would be it.";
  // Built from a string_view, so the literal's terminating NUL is not part of the message.
  std::vector<std::uint8_t> plaintext{PLAINTEXT.begin(), PLAINTEXT.end()};
  std::vector<std::uint8_t> aad = from_hex("50515253c0c1c2c3c4c5c6c7");
  std::vector<std::uint8_t> key = from_hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
  std::vector<std::uint8_t> nonce = from_hex("404142434445464748494a4b4c4d4e4f5051525354555657");
  std::string ciphertext_hex =
      "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb"
      "731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54c216cb96b72e1213b452"
      "2f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9"
      "21f9664c97637da9768812f615c68b13b52e";
  std::string tag_hex = "c0875924c1c7987947deafd8780acf49";

  // The fixed-size span is a view into the member vector, which must hold at least NONCE_BYTES and
  // outlive the call. key_span() works the same way.
  [[nodiscard]] std::span<const std::uint8_t, NONCE_BYTES> nonce_span() const {
    return std::span<const std::uint8_t, NONCE_BYTES>(nonce.data(), NONCE_BYTES);
  }
  [[nodiscard]] std::span<const std::uint8_t, AEAD_KEY_BYTES> key_span() const {
    return std::span<const std::uint8_t, AEAD_KEY_BYTES>(key.data(), AEAD_KEY_BYTES);
  }
};

TEST_F(XChaChaVectorTest, SealGivesThePublishedCiphertextAndTag) {
  // The output must have room for the tag: 114 bytes of plaintext need 114 + 16 = 130.
  std::vector<std::uint8_t> sealed(plaintext.size() + TAG_BYTES);
  ASSERT_TRUE(xchacha20poly1305_seal(sealed, plaintext, aad, nonce_span(), key_span()));
  EXPECT_EQ(to_hex(sealed.data(), sealed.size()), ciphertext_hex + tag_hex);
}

TEST_F(XChaChaVectorTest, OpenRecoversThePlaintextAndRefusesAnyChange) {
  const auto sealed = from_hex(ciphertext_hex + tag_hex);
  std::vector<std::uint8_t> opened(sealed.size() - TAG_BYTES);
  ASSERT_TRUE(xchacha20poly1305_open(opened, sealed, aad, nonce_span(), key_span()));
  EXPECT_EQ(opened, plaintext);

  auto flipped = sealed;
  flipped[3] ^= 0x01;
  EXPECT_FALSE(xchacha20poly1305_open(opened, flipped, aad, nonce_span(), key_span()));
  // The buffer still held the plaintext from the successful open above, so zeros here prove that
  // the refusal wiped it.
  EXPECT_EQ(opened, std::vector<std::uint8_t>(opened.size(), 0)) << "a refused open leaves no plaintext";

  // Associated data is not stored in the sealed bytes, yet the tag covers it, so changing one bit
  // of it must fail although the ciphertext is intact.
  auto other_aad = aad;
  other_aad.back() ^= 0x80;
  EXPECT_FALSE(xchacha20poly1305_open(opened, sealed, other_aad, nonce_span(), key_span()));
}

TEST_F(XChaChaVectorTest, EmptyPlaintextSealsToATagThatOpens) {
  std::vector<std::uint8_t> sealed(TAG_BYTES);
  ASSERT_TRUE(xchacha20poly1305_seal(sealed, {}, aad, nonce_span(), key_span()));
  std::vector<std::uint8_t> opened;
  EXPECT_TRUE(xchacha20poly1305_open(opened, sealed, aad, nonce_span(), key_span()));
  // One byte less than a tag cannot be a sealed message, even an empty one.
  EXPECT_FALSE(xchacha20poly1305_open(opened, std::span(sealed).first(TAG_BYTES - 1), aad, nonce_span(), key_span()));
}

TEST_F(XChaChaVectorTest, WrongOutputSizesAreRefused) {
  // 129 bytes where 130 are needed.
  std::vector<std::uint8_t> too_small(plaintext.size() + TAG_BYTES - 1);
  EXPECT_FALSE(xchacha20poly1305_seal(too_small, plaintext, aad, nonce_span(), key_span()));
}

}  // namespace
}  // namespace vault::crypto
