// page_event_channel.hpp — the page's side of the event stream: its subscriptions, the events
// queued for it (at most EVENT_QUEUE_LIMIT, the oldest dropped first) and its one waiting
// "events" message, answered with the next batch. Main thread only: the window shell posts
// events there. Knows no window system; the shell hands it a reply sink to wait with.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/page_reply.hpp"

namespace vault::platform {

// A page that stops asking keeps only the latest events.
inline constexpr std::size_t EVENT_QUEUE_LIMIT = 64;

class PageEventChannel {
 public:
  // A new subscription to `event`; its id as the page sees it (1, 2, …, never reused).
  [[nodiscard]] double subscribe(std::string event);
  // Ends the subscription `id` to `event`; nothing when there is none.
  void unsubscribe(std::string_view event, double id);
  // The page waits for its next batch. A page waits once: an earlier waiter gets the empty
  // batch. Events already queued go at once.
  void wait(std::unique_ptr<PageReplySink> reply);
  // Queues the event when the page listens for `name`, then sends the batch if the page waits.
  // `payload_json` is one JSON text.
  void deliver(std::string_view name, std::string_view payload_json);
  // A new document: no subscriptions, no queue, and the waiter dropped unanswered.
  void reset();

 private:
  struct Subscription {
    std::string event;
    double id;
  };

  void flush();

  std::vector<Subscription> subscriptions_;
  double next_subscription_id_ = 1;
  std::unique_ptr<PageReplySink> waiter_;
  // Plain text on purpose: the only event is "vault://locked" with a null payload, and an
  // event never carries an item's text.
  std::vector<std::string> queued_events_;
};

}  // namespace vault::platform
