// clock.hpp — the source of time for the session's idle deadlines: a monotonic reading and a
// wall-clock reading behind one replaceable interface. Implementations are shared between
// threads and must be callable from any of them at once without a lock.
// The other readings (item timestamps, the clipboard's clear time, the activity throttle) go
// through the application state's own clock (system_time), which is a Clock too, so the
// headless host can set them by hand; this one is only for the idle deadlines.
#pragma once

#include <chrono>
#include <string_view>

namespace vault::core {

// Invalid's text when the wall clock reads a time before 1970: no time stamp or code is made from it.
inline constexpr std::string_view CLOCK_BACKWARDS_MESSAGE = "System clock error: time went backwards";

class Clock {
 public:
  using MonotonicTime = std::chrono::steady_clock::time_point;
  using WallTime = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  // Never goes backwards and ignores changes of the system time.
  [[nodiscard]] virtual MonotonicTime monotonic_now() const = 0;
  // The current wall-clock time (UTC).
  [[nodiscard]] virtual WallTime wall_now() const = 0;
};

// The program's clock: the system's monotonic and wall clocks. Has no state.
class SystemClock final : public Clock {
 public:
  [[nodiscard]] MonotonicTime monotonic_now() const override;
  [[nodiscard]] WallTime wall_now() const override;
};

}  // namespace vault::core
