/*
 * Feeds the pieces in order through one OpenSSL context, so the result equals hashing the joined
 * message without ever building it in a buffer.
 */
#include "crypto/digests.hpp"

#include <memory>
#include <new>

#include <openssl/evp.h>

namespace vault::crypto {

namespace {
const EVP_MD* message_digest(DigestAlgorithm algorithm) noexcept {
  switch (algorithm) {
    case DigestAlgorithm::Sha1: return EVP_sha1();
    case DigestAlgorithm::Sha256: return EVP_sha256();
    case DigestAlgorithm::Sha512: return EVP_sha512();
  }
  // Reached only by a value outside the enum; matches the 20-byte fallback of digest_bytes, so the
  // final length check still holds.
  return EVP_sha1();
}
}  // namespace

void digest(DigestAlgorithm algorithm, std::initializer_list<std::span<const std::uint8_t>> pieces,
            std::span<std::uint8_t> out) {
  const std::size_t size = digest_bytes(algorithm);
  // EVP_DigestFinal_ex is given no capacity, so a short buffer, say 31 bytes for Sha256, must be
  // refused beforehand.
  if (out.size() < size) throw std::bad_array_new_length();
  // Freeing the context also cleanses its internal state, which may hold key material.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), message_digest(algorithm), nullptr) != 1) {
    throw std::bad_alloc();
  }
  for (const auto piece : pieces) {
    if (!piece.empty() && EVP_DigestUpdate(context.get(), piece.data(), piece.size()) != 1) {
      throw std::bad_alloc();
    }
  }
  unsigned int written = 0;
  if (EVP_DigestFinal_ex(context.get(), out.data(), &written) != 1 || written != size) throw std::bad_alloc();
}

}  // namespace vault::crypto
