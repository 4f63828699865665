// guarded.hpp — a value together with the one mutex that guards it, so that a reader of the
// code sees which lock protects which field. Holds no policy: the lock order of each owner is
// documented where the owner is declared.
#pragma once

#include <mutex>

namespace vault::core {

template <typename T>
struct Guarded {
  std::mutex mutex;
  T value{};
};

}  // namespace vault::core
