/*
 * Wraps libsodium's combined-mode XChaCha20-Poly1305 calls, where the tag follows the ciphertext
 * in one buffer. Seal and open mirror each other: both make sure the library is initialised, check
 * the buffer sizes, make one library call, and wipe the whole output unless that call succeeded
 * and filled it exactly.
 */
#include "crypto/aead.hpp"

#include <sodium.h>

#include "crypto/random.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::crypto {

// The library takes nonce and key as bare pointers, so a size mismatch has to be caught here, at
// compile time.
static_assert(NONCE_BYTES == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(AEAD_KEY_BYTES == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(TAG_BYTES == crypto_aead_xchacha20poly1305_ietf_ABYTES);

bool xchacha20poly1305_seal(std::span<std::uint8_t> out, std::span<const std::uint8_t> plaintext,
                            std::span<const std::uint8_t> associated_data,
                            std::span<const std::uint8_t, NONCE_BYTES> nonce,
                            std::span<const std::uint8_t, AEAD_KEY_BYTES> key) {
  ensure_sodium_ready();
  // The library is not told the capacity of `out`; this check keeps it in bounds. 100 plaintext
  // bytes need exactly 116.
  if (out.size() != plaintext.size() + TAG_BYTES) return false;
  if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) return false;
  unsigned long long written = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(
      out.data(), &written, plaintext.data(), plaintext.size(), associated_data.data(), associated_data.size(),
      nullptr, nonce.data(), key.data());
  if (rc != 0 || written != out.size()) {
    secure_wipe(out.data(), out.size());
    return false;
  }
  return true;
}

bool xchacha20poly1305_open(std::span<std::uint8_t> out, std::span<const std::uint8_t> sealed,
                            std::span<const std::uint8_t> associated_data,
                            std::span<const std::uint8_t, NONCE_BYTES> nonce,
                            std::span<const std::uint8_t, AEAD_KEY_BYTES> key) {
  ensure_sodium_ready();
  // The minimum is tested first because the subtraction is unsigned: 10 - 16 would wrap to a huge
  // size. Exactly 16 bytes is a sealed empty message.
  if (sealed.size() < TAG_BYTES || out.size() != sealed.size() - TAG_BYTES) return false;
  unsigned long long written = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      out.data(), &written, nullptr, sealed.data(), sealed.size(), associated_data.data(), associated_data.size(),
      nonce.data(), key.data());
  if (rc != 0 || written != out.size()) {
    secure_wipe(out.data(), out.size());
    return false;
  }
  return true;
}

}  // namespace vault::crypto
