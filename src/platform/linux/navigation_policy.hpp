// navigation_policy.hpp — what the web view may load and open: it navigates only to the
// embedded pages and shows only what it can display; new windows, permission requests and
// downloads are refused. Main thread. Says nothing about what a page may send to the shell.
#pragma once

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace vault::platform::gtk {

// Every download that `context` starts is cancelled.
void refuse_downloads(WebKitWebContext* context);

// The navigation, new-window, response and permission decisions of `view`.
void apply_navigation_policy(WebKitWebView* view);

}  // namespace vault::platform::gtk
