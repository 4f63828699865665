// random_choice.hpp — unbiased choices over the system's random generator: a uniform index
// by rejection sampling and a Fisher-Yates shuffle. Thread-safe (the generator is). The draw
// can be replaced, so that tests can feed chosen values; nothing here is seeded.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace vault::tools {

using RandomDraw = std::function<std::uint64_t()>;

// A uniform index in [0, n), n >= 1. Draws that would favour the low indices (the top
// 2^64 mod n values' share) are rejected and drawn again, so no value is simply reduced.
[[nodiscard]] std::uint64_t uniform_index(std::uint64_t n);
[[nodiscard]] std::uint64_t uniform_index(std::uint64_t n, const RandomDraw& draw);

// Uniform in-place shuffle: from the last position down to the second, each swaps with a
// uniformly chosen position at or before it.
void shuffle_bytes(std::span<std::uint8_t> bytes);
void shuffle_bytes(std::span<std::uint8_t> bytes, const RandomDraw& draw);

}  // namespace vault::tools
