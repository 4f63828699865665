// lock_probe.hpp — whether a mutex is held, seen from a thread of its own.
#pragma once

#include <mutex>
#include <thread>

namespace vault::test {

// Whether another thread could take `mutex` now (asking from this thread would be undefined
// if it held it).
inline bool free_for_others(std::mutex& mutex) {
  bool free = false;
  std::thread([&] {
    free = mutex.try_lock();
    if (free) mutex.unlock();
  }).join();
  return free;
}

}  // namespace vault::test
