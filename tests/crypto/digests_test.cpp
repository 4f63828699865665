/*
 * Checks the SHA-1, SHA-256 and SHA-512 wrapper against published answers for "abc", and the
 * digest and block sizes it reports. Messages are passed as lists of pieces, so the tests also
 * show that where a message is cut, or an empty piece in it, does not alter the hash.
 */
#include "crypto/digests.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/vectors.hpp"

namespace vault::crypto {
namespace {

// Accepts one piece or three: the braced lists passed to digest() are fixed at compile time, so
// another count would need its own case.
std::string digest_hex(DigestAlgorithm algorithm, std::initializer_list<std::string_view> pieces) {
  std::array<std::uint8_t, MAX_DIGEST_BYTES> out{};
  std::vector<std::span<const std::uint8_t>> spans;
  for (auto piece : pieces) spans.emplace_back(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
  switch (spans.size()) {
    case 1: digest(algorithm, {spans[0]}, out); break;
    default: digest(algorithm, {spans[0], spans[1], spans[2]}, out); break;
  }
  // The buffer fits the largest digest, so only the algorithm's own length is printed, such as 20
  // bytes for SHA-1.
  return test::to_hex(out.data(), digest_bytes(algorithm));
}

// FIPS 180 examples for "abc"; a message given in pieces hashes like the joined message.
TEST(Digests, KnownAnswersWholeAndInPieces) {
  EXPECT_EQ(digest_hex(DigestAlgorithm::Sha1, {"abc"}), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(digest_hex(DigestAlgorithm::Sha256, {"a", "", "bc"}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(digest_hex(DigestAlgorithm::Sha512, {"ab", "c", ""}),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
}

TEST(Digests, SizesAndBlocks) {
  EXPECT_EQ(digest_bytes(DigestAlgorithm::Sha1), 20u);
  EXPECT_EQ(digest_bytes(DigestAlgorithm::Sha256), 32u);
  EXPECT_EQ(digest_bytes(DigestAlgorithm::Sha512), 64u);
  EXPECT_EQ(digest_block_bytes(DigestAlgorithm::Sha1), 64u);
  EXPECT_EQ(digest_block_bytes(DigestAlgorithm::Sha256), 64u);
  EXPECT_EQ(digest_block_bytes(DigestAlgorithm::Sha512), 128u);
}

}  // namespace
}  // namespace vault::crypto
