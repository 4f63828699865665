#include "crypto/random.hpp"

#include <cstdlib>
#include <mutex>

#include <sodium.h>

namespace vault::crypto {

void ensure_sodium_ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    // sodium_init fails only when the system's random source cannot be opened; going on
    // with anything but the system's randomness would be worse than stopping.
    if (sodium_init() < 0) std::abort();
  });
}

void random_bytes(std::span<std::uint8_t> out) {
  ensure_sodium_ready();
  if (!out.empty()) randombytes_buf(out.data(), out.size());
}

std::uint64_t random_u64() {
  std::uint64_t value = 0;
  random_bytes(std::span(reinterpret_cast<std::uint8_t*>(&value), sizeof value));
  return value;
}

std::uint32_t random_below(std::uint32_t upper_bound) {
  ensure_sodium_ready();
  return randombytes_uniform(upper_bound);
}

}  // namespace vault::crypto
