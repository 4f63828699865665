// web_view.hpp — builds the window's web view: website data kept under the cache folder, a web
// context sandboxed where the system can, the embedded scheme, the user content manager with the
// page bridge, locked-down settings (clipboard access for the page's timers, so the TOTP code
// can be cleared), the navigation policy and the test hook. Main thread. Knows nothing of the
// window that shows the view.
#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace vault::platform::gtk {

class EmbeddedScheme;
class PageBridge;

// A new, floating view; `identifier` names its cache folder. `scheme` and `bridge` outlive it.
[[nodiscard]] WebKitWebView* create_web_view(const std::string& identifier, EmbeddedScheme& scheme, PageBridge& bridge);

}  // namespace vault::platform::gtk
