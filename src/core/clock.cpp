/*
 * Reads the two times straight from the standard library's steady and system clocks.
 */
#include "core/clock.hpp"

namespace vault::core {

Clock::MonotonicTime SystemClock::monotonic_now() const { return std::chrono::steady_clock::now(); }
Clock::WallTime SystemClock::wall_now() const { return std::chrono::system_clock::now(); }

}  // namespace vault::core
