/*
 * Keeps one process-wide hook in a function-local static, so a read before any install yields a
 * default-constructed hook.
 */
#include "platform/linux/web_view_hook.hpp"

#include <utility>

namespace vault::platform::gtk {
namespace {
WebViewHook& slot() {
  static WebViewHook hook;
  return hook;
}
}  // namespace

void install_web_view_hook(WebViewHook hook) { slot() = std::move(hook); }

const WebViewHook& web_view_hook() { return slot(); }

}  // namespace vault::platform::gtk
