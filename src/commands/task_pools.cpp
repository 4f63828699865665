#include "commands/task_pools.hpp"

#include <algorithm>
#include <thread>

namespace vault::commands {

std::string blocking_task_failure(std::string_view what) {
  return "The background task ended abnormally: " + std::string(what);
}

namespace {
std::size_t default_worker_threads() {
  return std::max<std::size_t>(MIN_WORKER_THREADS, std::thread::hardware_concurrency());
}
}  // namespace

TaskPools::TaskPools() : TaskPools(default_worker_threads(), BLOCKING_THREADS) {}

TaskPools::TaskPools(std::size_t worker_threads, std::size_t blocking_threads)
    : workers_(std::max<std::size_t>(1, worker_threads)), blocking_(std::max<std::size_t>(1, blocking_threads)) {}

TaskPools::~TaskPools() {
  // Workers first: a running command may still post a derivation and wait for it.
  workers_.join();
  blocking_.join();
}

void TaskPools::spawn_task(std::function<void()> task) {
  asio::post(workers_, [task = std::move(task)]() mutable {
    // The task is run and destroyed (its captures with it) within the wiped frames.
    auto guarded = [&task] {
      const std::function<void()> mine = std::move(task);
      try {
        mine();
      } catch (...) {
        // A task's failures are its reply; nothing may escape into the pool's thread.
      }
    };
    run_then_wipe_stack(guarded);
  });
}

void TaskPools::join() {
  workers_.join();
  blocking_.join();
}

}  // namespace vault::commands
