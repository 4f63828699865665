// page_bridge_script.hpp — the script that the shell injects into its page before the page's own
// scripts run: the frozen window.__TARVOKSEAL__ object with invoke, subscribe and unsubscribe,
// and the message channel it speaks to the native side. Constants only.
#pragma once

#include <string_view>

namespace vault::platform::gtk {

// The script message handler the page posts to (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view BRIDGE_HANDLER_NAME = "tarvokseal";

// Messages are objects {op, ...}: "invoke" {cmd, args: JSON text of an object}, "subscribe"
// {event}, "unsubscribe" {event, id}, "events" (waits for the next batch of subscribed events).
// Every reply is an envelope {ok: true, value} or {ok: false, error}.
[[nodiscard]] std::string_view page_bridge_script();

}  // namespace vault::platform::gtk
