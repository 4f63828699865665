// recording_event_sink.hpp — an EventSink that remembers every event it was given, in order,
// and can run a probe as each one arrives (to see what holds at that moment). Thread-safe, so
// a test may read it while other threads send.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/event_sink.hpp"

namespace vault::test {

struct RecordedEvent {
  std::string name;
  std::string payload_json;
  friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

class RecordingEventSink final : public core::EventSink {
 public:
  void emit_event(std::string_view name, std::string_view payload_json) noexcept override {
    std::function<void()> probe;
    {
      std::lock_guard lock(mutex_);
      events_.push_back({std::string(name), std::string(payload_json)});
      probe = probe_;
    }
    if (probe) probe();
  }

  // Runs `probe` on the sending thread after each later event is recorded, no lock of this sink held.
  void on_event(std::function<void()> probe) {
    std::lock_guard lock(mutex_);
    probe_ = std::move(probe);
  }

  [[nodiscard]] std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
  std::function<void()> probe_;
};

}  // namespace vault::test
