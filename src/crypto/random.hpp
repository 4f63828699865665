// random.hpp — the system's cryptographically secure random source (libsodium's
// randombytes, which reads getrandom(2)). Thread-safe. Never seeded by hand.
#pragma once

#include <cstdint>
#include <span>

namespace vault::crypto {

// Makes sure the library is initialised; every other call here does this itself.
void ensure_sodium_ready();

void random_bytes(std::span<std::uint8_t> out);
[[nodiscard]] std::uint64_t random_u64();
// A uniform value in [0, upper_bound) without modulo bias; upper_bound must be > 0.
[[nodiscard]] std::uint32_t random_below(std::uint32_t upper_bound);

}  // namespace vault::crypto
