/*
 * Queues named events as ready-made JSON objects and hands them over in batches through a single
 * held reply. Both wait and deliver end in flush, which sends only when a reply is held and the
 * queue is not empty, so whichever comes second triggers the answer.
 */
#include "platform/page_event_channel.hpp"

#include <algorithm>

#include "core/json.hpp"

namespace vault::platform {
namespace {

std::string json_quote(std::string_view text) {
  core::JsonWriter writer;
  writer.string(text);
  return std::string(writer.view());
}

}  // namespace

double PageEventChannel::subscribe(std::string event) {
  const double id = next_subscription_id_++;
  subscriptions_.push_back({std::move(event), id});
  return id;
}

// Name and id must both match: an id paired with another event's name removes nothing.
void PageEventChannel::unsubscribe(std::string_view event, double id) {
  std::erase_if(subscriptions_, [&](const Subscription& s) { return s.event == event && s.id == id; });
}

void PageEventChannel::wait(std::unique_ptr<PageReplySink> reply) {
  if (waiter_ != nullptr) waiter_->send(page_envelope(true, "[]"));
  waiter_ = std::move(reply);
  flush();
}

void PageEventChannel::deliver(std::string_view name, std::string_view payload_json) {
  const bool heard = std::any_of(subscriptions_.begin(), subscriptions_.end(),
                                 [&](const Subscription& s) { return s.event == name; });
  if (!heard) return;
  // At 64 queued events the oldest goes first, so the queue never grows past the limit.
  if (queued_events_.size() >= EVENT_QUEUE_LIMIT) queued_events_.erase(queued_events_.begin());
  queued_events_.push_back(R"({"event":)" + json_quote(name) + R"(,"payload":)" + std::string(payload_json) + "}");
  flush();
}

void PageEventChannel::reset() {
  subscriptions_.clear();
  queued_events_.clear();
  waiter_.reset();
}

void PageEventChannel::flush() {
  if (waiter_ == nullptr || queued_events_.empty()) return;
  std::string batch = "[";
  for (std::size_t i = 0; i < queued_events_.size(); ++i) {
    if (i > 0) batch += ",";
    batch += queued_events_[i];
  }
  batch += "]";
  // Emptied before the send, so an event delivered during it starts a new batch.
  queued_events_.clear();
  // Taken first: the sink is answered once, and a waiter that arrives meanwhile is kept.
  const std::unique_ptr<PageReplySink> waiter = std::move(waiter_);
  waiter->send(page_envelope(true, batch));
}

}  // namespace vault::platform
