// release_tracker.hpp — observes memory that the wiping allocator and SecretString release,
// so that a test can prove a secret's bytes were zeroed before the memory went back.
// Install one tracker at a time; it is process-wide while it lives.
#pragma once

#include <cstddef>
#include <string_view>

namespace vault::test {

class ReleaseTracker {
 public:
  // Watches every released block for `needle` (which must not be empty).
  explicit ReleaseTracker(std::string_view needle);
  ~ReleaseTracker();
  ReleaseTracker(const ReleaseTracker&) = delete;
  ReleaseTracker& operator=(const ReleaseTracker&) = delete;

  // Blocks released so far, and how many of them still held the needle or a non-zero byte.
  [[nodiscard]] std::size_t released_blocks() const;
  [[nodiscard]] std::size_t blocks_with_needle() const;
  [[nodiscard]] std::size_t blocks_not_zero() const;
};

}  // namespace vault::test
