// manual_clock.hpp — a Clock whose two readings are set by hand, for the session's idle
// deadlines. Readings are atomic, so a test thread may move it while others read it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "core/clock.hpp"

namespace vault::test {

class ManualClock final : public core::Clock {
 public:
  using Nanoseconds = std::chrono::nanoseconds;

  // Starts at arbitrary, distinct, non-zero readings so that nothing relies on the epoch.
  ManualClock() : monotonic_ns_(1'000'000'000'000), wall_ns_(1'700'000'000'000'000'000) {}

  [[nodiscard]] MonotonicTime monotonic_now() const override {
    return MonotonicTime(std::chrono::duration_cast<std::chrono::steady_clock::duration>(Nanoseconds(monotonic_ns_.load())));
  }
  [[nodiscard]] WallTime wall_now() const override {
    return WallTime(std::chrono::duration_cast<std::chrono::system_clock::duration>(Nanoseconds(wall_ns_.load())));
  }

  void set_monotonic(MonotonicTime at) {
    monotonic_ns_ = std::chrono::duration_cast<Nanoseconds>(at.time_since_epoch()).count();
  }
  void set_wall(WallTime at) { wall_ns_ = std::chrono::duration_cast<Nanoseconds>(at.time_since_epoch()).count(); }

  // Moves one reading by `by` (negative moves it back; only the wall clock should go back).
  void advance_monotonic(Nanoseconds by) { monotonic_ns_ += by.count(); }
  void advance_wall(Nanoseconds by) { wall_ns_ += by.count(); }
  // Moves both readings together, as time passing does.
  void advance(Nanoseconds by) {
    advance_monotonic(by);
    advance_wall(by);
  }

 private:
  std::atomic<std::int64_t> monotonic_ns_;
  std::atomic<std::int64_t> wall_ns_;
};

}  // namespace vault::test
