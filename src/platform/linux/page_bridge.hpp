// page_bridge.hpp — the native end of the page's message channel. It answers only the embedded
// page in the window's own view; "invoke" goes to the command handler and its answer back in the
// reply envelope; "subscribe", "unsubscribe" and "events" go, through the page gate, to the
// event channel. Main thread; a command's answer may come from any thread and is sent from the
// main thread. Adapts WebKit's values to the platform-neutral page protocol, nothing more.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/command_bridge.hpp"
#include "platform/desktop_shell.hpp"
#include "platform/page_event_channel.hpp"

typedef struct _JSCValue JSCValue;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;

namespace vault::platform::gtk {

class PageBridge {
 public:
  // `window_label` and `gate` decide the shell's own operations; `view` gives the window's
  // view (or null), the only one whose page may speak.
  PageBridge(std::string window_label, PageGate gate, std::function<WebKitWebView*()> view);

  void set_command_handler(CommandHandler commands);

  // Injects the page's half of the bridge into `content` and answers its messages; this
  // object outlives `content`.
  void listen_on(WebKitUserContentManager* content);
  // Each document `view` commits starts with no subscriptions.
  void follow_loads_of(WebKitWebView* view);

  void deliver_event(std::string_view name, std::string_view payload_json);
  // The page is gone: its subscriptions, queue and waiting message go with it.
  void reset();

 private:
  static int on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             void* self);
  void handle_message(JSCValue* message, WebKitScriptMessageReply* reply);
  void handle_invoke(JSCValue* message, WebKitScriptMessageReply* reply);

  std::string window_label_;
  PageGate gate_;
  std::function<WebKitWebView*()> view_;
  CommandHandler commands_;
  PageEventChannel events_;
};

}  // namespace vault::platform::gtk
