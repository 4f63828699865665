// page_reply.hpp — the one answer each page message gets: the sink a window shell adapts its
// reply object to, and the envelope every answer travels in ({"ok":true,"value":…} or
// {"ok":false,"error":…}). Not thread-safe: the shell answers on its main thread.
#pragma once

#include <string_view>

#include "core/secret_string.hpp"

namespace vault::platform {

// Where one message's answer goes. Sent at most once; dropping it unsent leaves the page's
// message unanswered.
class PageReplySink {
 public:
  virtual ~PageReplySink() = default;
  // `envelope` is the whole answer as JSON text. It may hold secrets: copy it nowhere plain.
  virtual void send(const core::SecretString& envelope) = 0;
};

// The answer around `json`, a JSON text. A command's value may hold passwords and item texts,
// so the envelope is built in a wiping buffer.
[[nodiscard]] core::SecretString page_envelope(bool ok, std::string_view json);
// A refusal: the failure envelope around `text` as a JSON string.
[[nodiscard]] core::SecretString page_refusal(std::string_view text);

}  // namespace vault::platform
