// task_pools.hpp — the two thread pools of the back end: the worker pool that runs one task per
// command, and the blocking pool that runs the slow key derivations, so that a derivation never
// occupies a worker. Thread-safe; tasks may be posted from any thread.
// Does not know what the tasks do; a task must not throw (a blocking job's throw is caught).
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

// ThreadSanitizer does not model fences; the pool's queue is mutex-guarded, which it does see.
#if defined(__SANITIZE_THREAD__) && !defined(ASIO_DISABLE_FENCED_BLOCK)
#define ASIO_DISABLE_FENCED_BLOCK 1
#endif
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include "core/app_error.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::commands {

inline constexpr std::size_t MIN_WORKER_THREADS = 4;
// What a task's calls may leave on its worker's stack, wiped after every task (the threads have
// 8 MiB each): a worker that then idles would keep item texts there long after a lock.
inline constexpr std::size_t TASK_STACK_WIPE_BYTES = 256 * 1024;
// Each derivation at the default costs takes 64 MiB; the cap bounds the memory of a burst.
inline constexpr std::size_t BLOCKING_THREADS = 4;

// Runs `job` in a frame of its own, below the caller's, then wipes what it left on the stack:
// a call inlined into the caller would leave its locals in the caller's frame, above the wipe.
template <typename Job>
[[gnu::noinline]] void run_in_own_frame(Job& job) {
  job();
}

template <typename Job>
void run_then_wipe_stack(Job& job) {
  run_in_own_frame(job);
  crypto::wipe_stack_below(TASK_STACK_WIPE_BYTES);
}

// The message of a blocking job that ended abnormally.
[[nodiscard]] std::string blocking_task_failure(std::string_view what);

class TaskPools {
 public:
  TaskPools();
  TaskPools(std::size_t worker_threads, std::size_t blocking_threads);
  // Waits for every task already posted (including the ones they post), then stops.
  ~TaskPools();
  TaskPools(const TaskPools&) = delete;
  TaskPools& operator=(const TaskPools&) = delete;

  // Starts `task` on the worker pool; never waits for it.
  void spawn_task(std::function<void()> task);

  // Runs `job` (returning core::Result<T>) on the blocking pool and waits for its result on the
  // calling thread. A job that throws, or that the pool drops unrun, gives code Io with the
  // pool's description.
  template <typename Job>
  auto run_blocking(Job job) -> std::invoke_result_t<Job&> {
    using R = std::invoke_result_t<Job&>;
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
    std::future<R> result = task->get_future();
    blocking_posted_.fetch_add(1, std::memory_order_relaxed);
    asio::post(blocking_, [task] { run_then_wipe_stack(*task); });
    try {
      return result.get();
    } catch (const std::exception& e) {
      return core::fail(core::ErrorCode::Io, blocking_task_failure(e.what()));
    } catch (...) {
      return core::fail(core::ErrorCode::Io, blocking_task_failure("unknown failure"));
    }
  }

  // How many jobs were handed to the blocking pool so far (lets a test see a command waiting).
  [[nodiscard]] std::size_t blocking_jobs_posted() const noexcept {
    return blocking_posted_.load(std::memory_order_relaxed);
  }

  // Waits until both pools have run out of work, then ends their threads: tasks posted
  // afterwards never run. The destructor does the same.
  void join();

 private:
  std::atomic<std::size_t> blocking_posted_{0};
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

}  // namespace vault::commands
