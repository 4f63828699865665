#include "platform/linux/script_reply.hpp"

#include <webkit2/webkit2.h>

namespace vault::platform::gtk {

void ScriptReply::Release::operator()(WebKitScriptMessageReply* reply) const {
  webkit_script_message_reply_unref(reply);
}
void ScriptReply::Release::operator()(JSCContext* context) const { g_object_unref(context); }

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

ScriptReply::~ScriptReply() = default;

void ScriptReply::send(const core::SecretString& envelope) {
  // The text as one string, which the bridge script parses: building the reply's objects here
  // and copying them to the page took most of a large list's time.
  g_autoptr(JSCValue) value = jsc_value_new_string(context_.get(), envelope.c_str());
  webkit_script_message_reply_return_value(reply_.get(), value);
}

}  // namespace vault::platform::gtk
