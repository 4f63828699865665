/*
 * A detached loop sleeps for a second, then calls ticker_wake, which looks the AppState up afresh
 * on each wake and does nothing but count while none is registered. The counter lives in
 * run_ticker's frame and paces the slower idle check.
 */
#include "shell/ticker.hpp"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "commands/clipboard_state.hpp"
#include "commands/session_access.hpp"

namespace vault::shell {

namespace {

constexpr std::chrono::seconds WAKE_INTERVAL{1};

}  // namespace

void ticker_wake(commands::AppHandle& app, TickerWakes& wakes) {
  // 2^64 - 1 is a multiple of 15, so a saturated count makes every wake run the idle check rather
  // than none.
  if (wakes.count != std::numeric_limits<std::uint64_t>::max()) ++wakes.count;
  std::shared_ptr<commands::AppState> state = app.lookup_app_state();
  if (!state) return;
  commands::clipboard_tick(state->clipboard, app.clipboard_access(*state));
  if (wakes.count % AUTO_LOCK_CHECK_EVERY_WAKES != 0) return;
  commands::lock_if_idle(*state, app);
}

void run_ticker(commands::AppHandle& app, std::stop_token stop) {
  TickerWakes wakes;
  std::mutex sleep_mutex;
  std::condition_variable_any sleeper;
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(sleep_mutex);
      // Returns at the interval's end, or at once when a stop is requested.
      (void)sleeper.wait_for(lock, stop, WAKE_INTERVAL, [] { return false; });
      if (stop.stop_requested()) break;
    }
    ticker_wake(app, wakes);
  }
}

void start_ticker_thread(commands::AppHandle& app) {
  // The thread keeps a reference, so `app` must outlive it.
  std::thread([&app] { run_ticker(app, std::stop_token()); }).detach();
}

}  // namespace vault::shell
