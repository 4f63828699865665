// aead.hpp — XChaCha20-Poly1305 (libsodium's IETF construction): seal and open with
// associated data into buffers the caller owns. Thread-safe; no state. Draws no nonces
// itself: the caller picks a fresh random one for every seal (random.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vault::crypto {

inline constexpr std::size_t AEAD_KEY_BYTES = 32;
inline constexpr std::size_t NONCE_BYTES = 24;
inline constexpr std::size_t TAG_BYTES = 16;

// Writes the ciphertext followed by the 16-byte tag into `out`, which must be exactly
// plaintext.size() + TAG_BYTES long and must not overlap the plaintext. False only when
// the library refuses the length (never within the vault's limits).
[[nodiscard]] bool xchacha20poly1305_seal(std::span<std::uint8_t> out, std::span<const std::uint8_t> plaintext,
                                          std::span<const std::uint8_t> associated_data,
                                          std::span<const std::uint8_t, NONCE_BYTES> nonce,
                                          std::span<const std::uint8_t, AEAD_KEY_BYTES> key);

// Verifies and decrypts `sealed` (ciphertext then tag) into `out`, which must be exactly
// sealed.size() - TAG_BYTES long. False when the tag does not verify (or `sealed` is
// shorter than a tag); `out` is zeroed then.
[[nodiscard]] bool xchacha20poly1305_open(std::span<std::uint8_t> out, std::span<const std::uint8_t> sealed,
                                          std::span<const std::uint8_t> associated_data,
                                          std::span<const std::uint8_t, NONCE_BYTES> nonce,
                                          std::span<const std::uint8_t, AEAD_KEY_BYTES> key);

}  // namespace vault::crypto
