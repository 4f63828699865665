/*
 * Computes an HMAC from two passes of the chosen digest: the first over the inner-padded key and
 * the message, the second over the outer-padded key and the first result. Intermediate blocks sit
 * in stack buffers that are wiped on return.
 */
#include "tools/hmac.hpp"

#include <array>
#include <cstddef>

namespace vault::tools {

namespace {
// Must be no smaller than the block size of any algorithm passed in, since the loops below index
// up to that size.
constexpr std::size_t MAX_BLOCK_BYTES = 128;
constexpr std::uint8_t INNER_PAD = 0x36;
constexpr std::uint8_t OUTER_PAD = 0x5C;

// A stack buffer that is zeroed when it goes out of scope.
template <std::size_t N>
struct WipedBlock {
  std::array<std::uint8_t, N> bytes{};
  ~WipedBlock() { crypto::secure_wipe(bytes.data(), bytes.size()); }
};
}  // namespace

crypto::SecretBytes hmac(crypto::DigestAlgorithm algorithm, std::span<const std::uint8_t> key,
                         std::span<const std::uint8_t> message) {
  const std::size_t block_size = crypto::digest_block_bytes(algorithm);
  const std::size_t tag_size = crypto::digest_bytes(algorithm);

  WipedBlock<MAX_BLOCK_BYTES> padded_key;  // zero-padded to the block size
  // Only a key longer than one block is hashed first; the untouched rest of the buffer stays zero
  // and serves as padding.
  if (key.size() > block_size) {
    crypto::digest(algorithm, {key}, std::span(padded_key.bytes));
  } else {
    for (std::size_t i = 0; i < key.size(); ++i) padded_key.bytes[i] = key[i];
  }

  WipedBlock<MAX_BLOCK_BYTES> pad;
  for (std::size_t i = 0; i < block_size; ++i) pad.bytes[i] = padded_key.bytes[i] ^ INNER_PAD;
  WipedBlock<crypto::MAX_DIGEST_BYTES> inner;
  crypto::digest(algorithm, {std::span<const std::uint8_t>(pad.bytes.data(), block_size), message},
                 std::span(inner.bytes));

  // Overwrites the inner pad, so the first digest must be finished by now.
  for (std::size_t i = 0; i < block_size; ++i) pad.bytes[i] = padded_key.bytes[i] ^ OUTER_PAD;
  crypto::SecretBytes tag(tag_size);
  crypto::digest(algorithm,
                 {std::span<const std::uint8_t>(pad.bytes.data(), block_size),
                  std::span<const std::uint8_t>(inner.bytes.data(), tag_size)},
                 std::span(tag));
  return tag;
}

}  // namespace vault::tools
