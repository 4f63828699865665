// embedded_scheme.hpp — the page scheme's handler: serves the embedded files from memory to the
// window's own view, with their headers (content type, nosniff, no-store, and the content
// security policy on HTML pages). Main thread. Reads no file; decides no navigation.
#pragma once

#include <functional>

#include "platform/desktop_shell.hpp"

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace vault::platform::gtk {

class EmbeddedScheme {
 public:
  // `view` gives the window's view (or null): the only one that is served.
  EmbeddedScheme(AssetLookup assets, PagePolicy page_policy, std::function<WebKitWebView*()> view);

  // Registers the scheme on `context` as secure and CORS-enabled; this object outlives it.
  void register_on(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, void* self);
  void serve(WebKitURISchemeRequest* request);

  AssetLookup assets_;
  PagePolicy page_policy_;
  std::function<WebKitWebView*()> view_;
};

}  // namespace vault::platform::gtk
