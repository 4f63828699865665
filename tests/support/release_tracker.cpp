/*
 * Counts the memory blocks reported through the release observer, and how many of them held the
 * needle or a non-zero byte. The counters are file-wide because the observer is a plain function,
 * so one mutex guards them against releases and reads on different threads.
 */
#include "support/release_tracker.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

#include "crypto/secure_memory.hpp"

namespace vault::test {

namespace {
std::mutex g_mutex;
std::string g_needle;
std::size_t g_released = 0;
std::size_t g_with_needle = 0;
std::size_t g_not_zero = 0;

void observe(const void* data, std::size_t size) {
  std::lock_guard lock(g_mutex);
  const auto* bytes = static_cast<const char*>(data);
  ++g_released;
  if (std::search(bytes, bytes + size, g_needle.begin(), g_needle.end()) != bytes + size) ++g_with_needle;
  if (std::any_of(bytes, bytes + size, [](char c) { return c != 0; })) ++g_not_zero;
}
}  // namespace

ReleaseTracker::ReleaseTracker(std::string_view needle) {
  {
    // Needle and counters are set before the observer goes in, so the first block it sees is
    // already compared with the new needle.
    std::lock_guard lock(g_mutex);
    g_needle = needle;
    g_released = g_with_needle = g_not_zero = 0;
  }
  crypto::set_release_observer(&observe);
}

ReleaseTracker::~ReleaseTracker() { crypto::set_release_observer(nullptr); }

std::size_t ReleaseTracker::released_blocks() const {
  std::lock_guard lock(g_mutex);
  return g_released;
}
std::size_t ReleaseTracker::blocks_with_needle() const {
  std::lock_guard lock(g_mutex);
  return g_with_needle;
}
std::size_t ReleaseTracker::blocks_not_zero() const {
  std::lock_guard lock(g_mutex);
  return g_not_zero;
}

}  // namespace vault::test
