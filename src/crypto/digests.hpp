// digests.hpp — the SHA-1, SHA-256 and SHA-512 hash functions (OpenSSL's libcrypto), one-shot
// over a message given in pieces. Stateless and thread-safe. Keyed constructions (HMAC) are
// built on top of this elsewhere; nothing here keeps or wipes a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace vault::crypto {

enum class DigestAlgorithm : std::uint8_t { Sha1, Sha256, Sha512 };

inline constexpr std::size_t MAX_DIGEST_BYTES = 64;

// 20, 32 or 64.
[[nodiscard]] constexpr std::size_t digest_bytes(DigestAlgorithm algorithm) noexcept {
  switch (algorithm) {
    case DigestAlgorithm::Sha1: return 20;
    case DigestAlgorithm::Sha256: return 32;
    case DigestAlgorithm::Sha512: return 64;
  }
  return 20;
}

// The compression block: 64 bytes for SHA-1 and SHA-256, 128 for SHA-512.
[[nodiscard]] constexpr std::size_t digest_block_bytes(DigestAlgorithm algorithm) noexcept {
  return algorithm == DigestAlgorithm::Sha512 ? 128 : 64;
}

// Hashes the concatenation of `pieces` into the first digest_bytes(algorithm) bytes of `out`
// (which must hold at least that many). The library fails only when it cannot allocate its
// context, which is reported as std::bad_alloc like any other allocation failure.
void digest(DigestAlgorithm algorithm, std::initializer_list<std::span<const std::uint8_t>> pieces,
            std::span<std::uint8_t> out);

}  // namespace vault::crypto
