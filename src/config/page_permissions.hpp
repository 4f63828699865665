// page_permissions.hpp — which of the shell's own page operations the page may call: the grant
// names the window "main" showing the embedded pages, and the operations of the core default
// set that this shell offers. Back-end commands are not looked up here. Plain values; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vault::config {

// The shell's page operations, by the names its bridge uses. The shell offers no window,
// web-view, application or dialog operation to the page at all, so those are refused by
// absence; the two below are the ones the interface calls.
inline constexpr std::string_view OP_EVENT_SUBSCRIBE = "event.subscribe";
inline constexpr std::string_view OP_EVENT_UNSUBSCRIBE = "event.unsubscribe";

struct PageGrant {
  std::string window_label;             // exact label, no patterns
  std::vector<std::string> operations;  // no scopes, no denials
};

struct PagePermissions {
  std::vector<PageGrant> grants;
};

// One grant: window "main" may subscribe to and unsubscribe from events.
[[nodiscard]] PagePermissions make_page_permissions();

// Whether `operation` may run for a call from `window_label`; `embedded_page` tells whether the
// calling page is one the shell serves from the asset set (a remote page never is granted).
[[nodiscard]] bool page_may_call(const PagePermissions& permissions, std::string_view window_label,
                                 bool embedded_page, std::string_view operation);

}  // namespace vault::config
