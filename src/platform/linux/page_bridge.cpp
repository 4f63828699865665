#include "platform/linux/page_bridge.hpp"

#include <webkit2/webkit2.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/secret_string.hpp"
#include "platform/linux/embedded_origin.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/page_bridge_script.hpp"
#include "platform/linux/script_reply.hpp"

namespace vault::platform::gtk {
namespace {

// What the page hears for an operation refused by the grant and for one the bridge lacks alike.
constexpr std::string_view OPERATION_REFUSED = "The shell does not permit this operation.";

// Zeroed before it is freed: the page's texts may carry secrets.
void wipe_and_free(gchar* text) {
  if (text == nullptr) return;
  explicit_bzero(text, std::char_traits<char>::length(text));
  g_free(text);
}

struct WipeAndFree {
  void operator()(gchar* text) const { wipe_and_free(text); }
};
using PageText = std::unique_ptr<gchar, WipeAndFree>;

// A string member of the page's message as JSC hands it over, or null.
PageText string_member(JSCValue* message, const char* name) {
  g_autoptr(JSCValue) member = jsc_value_object_get_property(message, name);
  if (member == nullptr || !jsc_value_is_string(member)) return nullptr;
  return PageText(jsc_value_to_string(member));
}

// A name in the page's message (an operation, command or event), or nothing.
std::optional<std::string> name_member(JSCValue* message, const char* name) {
  const PageText raw = string_member(message, name);
  if (raw == nullptr) return std::nullopt;
  return std::string(raw.get());
}

// A text that may hold secrets: straight from JSC's buffer into a wiping one, with no plain
// copy between. The bridge script sends JSON text, where a NUL is always escaped, so the
// buffer's only NUL is its end and wipe_and_free covers every byte it holds.
std::optional<core::SecretString> secret_member(JSCValue* message, const char* name) {
  const PageText raw = string_member(message, name);
  if (raw == nullptr) return std::nullopt;
  return core::SecretString(raw.get());
}

void answer(WebKitScriptMessageReply* reply, JSCContext* context, const core::SecretString& envelope) {
  ScriptReply(reply, context).send(envelope);
}

}  // namespace

PageBridge::PageBridge(std::string window_label, PageGate gate, std::function<WebKitWebView*()> view)
    : window_label_(std::move(window_label)), gate_(std::move(gate)), view_(std::move(view)) {}

void PageBridge::set_command_handler(CommandHandler commands) { commands_ = std::move(commands); }

void PageBridge::listen_on(WebKitUserContentManager* content) {
  const std::string handler_signal = "script-message-with-reply-received::" + std::string(BRIDGE_HANDLER_NAME);
  g_signal_connect(content, handler_signal.c_str(), G_CALLBACK(on_page_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, BRIDGE_HANDLER_NAME.data(),
                                                                         nullptr);
  const std::string script(page_bridge_script());
  g_autoptr(WebKitUserScript) bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                              nullptr);
  webkit_user_content_manager_add_script(content, bridge);
}

void PageBridge::follow_loads_of(WebKitWebView* view) {
  const auto on_load_changed = +[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // A new document starts with no subscriptions; the old one's waiting message goes.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<PageBridge*>(self)->reset();
  };
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

void PageBridge::deliver_event(std::string_view name, std::string_view payload_json) {
  events_.deliver(name, payload_json);
}

void PageBridge::reset() { events_.reset(); }

int PageBridge::on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                void* self) {
  static_cast<PageBridge*>(self)->handle_message(message, reply);
  return TRUE;
}

void PageBridge::handle_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(message);
  // Only the embedded page in window "main" may speak to the shell.
  WebKitWebView* view = view_();
  if (view == nullptr || !is_embedded_uri(webkit_web_view_get_uri(view)) || !jsc_value_is_object(message)) {
    answer(reply, context, page_refusal("The page may not use the shell."));
    return;
  }
  const auto op = name_member(message, "op");
  if (op == "invoke") {
    handle_invoke(message, reply);
    return;
  }
  // The shell's own operations go through the grant; the event wait belongs to subscribing.
  const std::string operation = op == "subscribe" || op == "events" ? std::string(PAGE_OP_SUBSCRIBE)
                                : op == "unsubscribe"                ? std::string(PAGE_OP_UNSUBSCRIBE)
                                                                     : op.value_or("");
  if (!gate_ || !gate_(window_label_, true, operation)) {
    answer(reply, context, page_refusal(OPERATION_REFUSED));
    return;
  }
  if (op == "subscribe") {
    auto event = name_member(message, "event");
    if (!event || event->empty()) {
      answer(reply, context, page_refusal("subscribe needs an event name."));
      return;
    }
    const double id = events_.subscribe(std::move(*event));
    answer(reply, context, page_envelope(true, std::to_string(static_cast<long long>(id))));
    return;
  }
  if (op == "unsubscribe") {
    const auto event = name_member(message, "event");
    g_autoptr(JSCValue) id = jsc_value_object_get_property(message, "id");
    const bool numeric = id != nullptr && jsc_value_is_number(id);
    const double wanted = numeric ? jsc_value_to_double(id) : 0;
    if (!event || !numeric) {
      answer(reply, context, page_refusal("unsubscribe needs an event name and a subscription id."));
      return;
    }
    events_.unsubscribe(*event, wanted);
    answer(reply, context, page_envelope(true, "null"));
    return;
  }
  if (op == "events") {
    events_.wait(std::make_unique<ScriptReply>(reply, context));
    return;
  }
  // The page gets the bridge's three operations and nothing else: no window, application,
  // web-view or dialog operation is offered.
  answer(reply, context, page_refusal(OPERATION_REFUSED));
}

void PageBridge::handle_invoke(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(message);
  const auto command = name_member(message, "cmd");
  if (!command || command->empty()) {
    answer(reply, context, page_refusal("A command needs a name."));
    return;
  }
  // The command handler parses the text (once) and refuses anything but an object; missing
  // arguments reach it as the empty text, which is no JSON at all.
  auto args = secret_member(message, "args");
  if (!commands_) {
    answer(reply, context, page_refusal("The shell has no command handler."));
    return;
  }
  // The reply may come from any thread, exactly once; it is answered, and WebKit's objects
  // released, on the main thread, which adopts the reply there.
  auto* pending = new ScriptReply(reply, context);
  CommandReply answer_later = [pending](bool ok, core::SecretString json) {
    post_to_main([pending, ok, json = std::move(json)]() mutable {
      const std::unique_ptr<ScriptReply> owner(pending);
      owner->send(page_envelope(ok, json.view()));
      json.wipe();
    });
  };
  commands_(*command, args ? std::move(*args) : core::SecretString(), std::move(answer_later));
}

}  // namespace vault::platform::gtk
