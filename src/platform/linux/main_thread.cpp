/*
 * Moves closures onto the GLib main loop through idle sources and lets worker threads block on the
 * outcome. Each blocking call shares a Waiter with its posted closure and lists it in one
 * process-wide registry, which shutdown walks to release the waits. Where both locks are held, the
 * registry's comes first and the waiter's second. Until adopt_main_thread has run, no thread
 * counts as the main one.
 */
#include "platform/linux/main_thread.hpp"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace vault::platform::gtk {
namespace {

// Leaves Pending once: both writers test for it under the waiter's mutex, so the first outcome
// stands.
enum class WaitState { Pending, Done, Released };

struct Waiter {
  std::mutex mutex;
  std::condition_variable changed;
  WaitState state = WaitState::Pending;
};

struct Registry {
  std::mutex mutex;
  bool shutting_down = false;
  std::set<std::shared_ptr<Waiter>> waiters;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

std::atomic<std::thread::id> main_thread_id{};

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

// Runs when GLib drops the source, so the boxed closure is freed even if it was never called.
void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void adopt_main_thread() { main_thread_id.store(std::this_thread::get_id()); }

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void post_to_main(std::function<void()> work) {
  // Always through an idle source, also on the main thread: posted work never runs inside
  // the caller's frame.
  auto* boxed = new std::function<void()>(std::move(work));
  GSource* source = g_idle_source_new();
  // Idle sources start at a lower priority; this one lets posted work take turns with ordinary
  // events.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_posted, boxed, delete_posted);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

bool run_on_main_until_done(std::function<void(std::function<void()> done)> start) {
  if (on_main_thread()) return false;
  auto waiter = std::make_shared<Waiter>();
  {
    std::lock_guard lock(registry().mutex);
    // Test and insert share one lock: either shutdown finds this waiter or this call sees the
    // flag, so none is left waiting forever.
    if (registry().shutting_down) return false;
    registry().waiters.insert(waiter);
  }
  post_to_main([waiter, start = std::move(start)] {
    {
      // Shutdown runs on this thread too, so a pending waiter cannot be released while
      // `start` runs: the caller's frame is alive for all of it.
      std::lock_guard lock(waiter->mutex);
      if (waiter->state != WaitState::Pending) return;
    }
    start([waiter] {
      std::lock_guard lock(waiter->mutex);
      if (waiter->state == WaitState::Pending) waiter->state = WaitState::Done;
      waiter->changed.notify_all();
    });
  });
  bool done = false;
  {
    std::unique_lock lock(waiter->mutex);
    // The predicate covers a `done` that came before the wait and spurious wake-ups.
    waiter->changed.wait(lock, [&] { return waiter->state != WaitState::Pending; });
    done = waiter->state == WaitState::Done;
  }
  std::lock_guard lock(registry().mutex);
  registry().waiters.erase(waiter);
  return done;
}

bool run_on_main(std::function<void()> work) {
  if (on_main_thread()) {
    work();
    return true;
  }
  // Capturing `work` by reference holds because it is used only inside `start`, while this frame
  // waits.
  return run_on_main_until_done([&work](std::function<void()> done) {
    work();
    done();
  });
}

void begin_shutdown() {
  std::lock_guard lock(registry().mutex);
  registry().shutting_down = true;
  for (const auto& waiter : registry().waiters) {
    std::lock_guard waiter_lock(waiter->mutex);
    if (waiter->state == WaitState::Pending) waiter->state = WaitState::Released;
    waiter->changed.notify_all();
  }
}

void end_shutdown_for_tests() {
  std::lock_guard lock(registry().mutex);
  registry().shutting_down = false;
}

}  // namespace vault::platform::gtk
