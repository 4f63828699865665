#include "tools/random_choice.hpp"

#include <utility>

#include "crypto/random.hpp"

namespace vault::tools {

std::uint64_t uniform_index(std::uint64_t n, const RandomDraw& draw) {
  if (n <= 1) return 0;
  // 2^64 mod n, computed without 128-bit arithmetic; draws below it are the surplus that a
  // plain modulo would hand to the low indices.
  const std::uint64_t surplus = (0 - n) % n;
  while (true) {
    const std::uint64_t value = draw();
    if (value >= surplus) return value % n;
  }
}

std::uint64_t uniform_index(std::uint64_t n) { return uniform_index(n, RandomDraw(&crypto::random_u64)); }

void shuffle_bytes(std::span<std::uint8_t> bytes, const RandomDraw& draw) {
  for (std::size_t i = bytes.size(); i > 1; --i) {
    const std::size_t j = static_cast<std::size_t>(uniform_index(i, draw));
    std::swap(bytes[i - 1], bytes[j]);
  }
}

void shuffle_bytes(std::span<std::uint8_t> bytes) { shuffle_bytes(bytes, RandomDraw(&crypto::random_u64)); }

}  // namespace vault::tools
