// event_sink.hpp — where the back end's events go (the shell sends them to the page).
// Implementations must be callable from any thread and must not block on the main thread:
// an event is posted, never waited for. Sending never fails towards the caller: an event that
// cannot be delivered is dropped (the page learns the state from its next command).
#pragma once

#include <string_view>

namespace vault::core {

inline constexpr std::string_view LOCKED_EVENT = "vault://locked";

class EventSink {
 public:
  virtual ~EventSink() = default;
  // `payload_json` is one JSON text ("null" for the locked event).
  virtual void emit_event(std::string_view name, std::string_view payload_json) noexcept = 0;
};

}  // namespace vault::core
