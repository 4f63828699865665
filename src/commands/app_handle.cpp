/*
 * Keeps the single registered state behind a mutex and passes page events straight to the sink
 * without taking that lock.
 */
#include "commands/app_handle.hpp"

#include <utility>

namespace vault::commands {

void AppHandle::manage_state(std::shared_ptr<AppState> state) {
  std::lock_guard lock(state_mutex_);
  if (!state_) state_ = std::move(state);
}

std::shared_ptr<AppState> AppHandle::lookup_app_state() const {
  std::lock_guard lock(state_mutex_);
  // The copy shares ownership, so the state stays alive after the lock is released.
  return state_;
}

void AppHandle::emit_event(std::string_view name, std::string_view payload_json) const noexcept {
  services_.events.emit_event(name, payload_json);
}

}  // namespace vault::commands
