// main_thread.hpp — hands work to the thread that runs the GLib main loop, where every GTK and
// WebKit call must happen. Callable from any thread. A caller that waits never blocks the main
// thread in turn: on the main thread work runs inline, and once shutdown begins every waiter is
// released and later waits are refused, so an exit handler on the main thread can always take
// the locks that waiting workers hold.
#pragma once

#include <functional>

namespace vault::platform::gtk {

// Marks the calling thread as the one that runs the main loop (call before the loop starts).
void adopt_main_thread();
[[nodiscard]] bool on_main_thread();

// Queues `work` for the main loop and returns at once.
void post_to_main(std::function<void()> work);

// Runs `work` on the main thread and waits for it; inline when called there. False when the
// program is shutting down and `work` did not run.
[[nodiscard]] bool run_on_main(std::function<void()> work);

// Starts `start` on the main thread and waits until it (or a callback it armed) calls `done`.
// Refused (false) on the main thread itself, which must not wait; false as well when shutdown
// releases the wait: `done` may still be called later and is then ignored, so the work must
// keep its own state alive (shared ownership), never the caller's stack.
[[nodiscard]] bool run_on_main_until_done(std::function<void(std::function<void()> done)> start);

// Releases every waiter (their calls answer false) and refuses later waits. Main thread.
void begin_shutdown();
// Undoes begin_shutdown; for tests that run several loops in one process.
void end_shutdown_for_tests();

}  // namespace vault::platform::gtk
