// ticker.hpp — the background thread that clears the clipboard on time and locks an idle
// vault: every wake (once a second) it lets a due clipboard clear happen, every 15th wake it
// checks the session's idle deadlines. It never holds two locks at once: clipboard alone;
// session, released before clipboard is taken for an auto-lock; the event is sent unlocked.
#pragma once

#include <cstdint>
#include <stop_token>

#include "commands/app_handle.hpp"

namespace vault::shell {

inline constexpr std::uint64_t AUTO_LOCK_CHECK_EVERY_WAKES = 15;

// The wake counter: starts at 0, saturates at its maximum (never wraps).
struct TickerWakes {
  std::uint64_t count = 0;
};

// One wake without the sleep: counts it, then runs the clipboard tick and, on every 15th
// count, the auto-lock check. The host's manual time and the tests drive this directly.
void ticker_wake(commands::AppHandle& app, TickerWakes& wakes);

// Sleeps one second, wakes, and so on until `stop` is requested (the host and the tests; the
// program's own ticker is given a token that never asks).
void run_ticker(commands::AppHandle& app, std::stop_token stop);

// Starts run_ticker on a detached thread for the life of the process (never joined).
void start_ticker_thread(commands::AppHandle& app);

}  // namespace vault::shell
