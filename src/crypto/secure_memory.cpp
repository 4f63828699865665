/*
 * Backs the wiping types with libsodium's memory helpers and holds the process-wide observer that
 * WipingAllocator notifies between wiping and freeing a block.
 */
#include "crypto/secure_memory.hpp"

#include <atomic>

#include <sodium.h>

namespace vault::crypto {

namespace {
std::atomic<ReleaseObserver> g_release_observer{nullptr};
}

void secure_wipe(void* data, std::size_t size) noexcept {
  if (data != nullptr && size > 0) sodium_memzero(data, size);
}

void wipe_stack_below(std::size_t size) noexcept { sodium_stackzero(size); }

bool equal_constant_time(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept {
  // Differing lengths return at once, so timing hides the contents but not the lengths.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

void set_release_observer(ReleaseObserver observer) noexcept { g_release_observer.store(observer); }

void notify_release(const void* data, std::size_t size) noexcept {
  // One load serves both test and call, so a concurrent reset to null cannot slip between them.
  if (auto observer = g_release_observer.load(std::memory_order_relaxed)) observer(data, size);
}

}  // namespace vault::crypto
