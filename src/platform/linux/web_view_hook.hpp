// web_view_hook.hpp — a test program's one way to take part in building the window's web view
// (the WebDriver tests drive the real window through it). The shipped program installs no
// hook: its view is never controlled by automation and nothing else is done to it.
// Main thread; install before the desktop app runs.
#pragma once

#include <functional>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace vault::platform::gtk {

struct WebViewHook {
  // The view is built with "is-controlled-by-automation" set (a construct-only property).
  bool controlled_by_automation = false;
  // Called once the context and the view exist, before the page loads.
  std::function<void(WebKitWebContext*, WebKitWebView*)> view_created;
};

void install_web_view_hook(WebViewHook hook);
[[nodiscard]] const WebViewHook& web_view_hook();

}  // namespace vault::platform::gtk
