#include "platform/linux/web_view.hpp"

#include <webkit2/webkit2.h>

#include "platform/linux/embedded_scheme.hpp"
#include "platform/linux/navigation_policy.hpp"
#include "platform/linux/page_bridge.hpp"
#include "platform/linux/web_view_hook.hpp"

namespace vault::platform::gtk {
namespace {

WebKitWebContext* create_web_context(const std::string& identifier) {
  // Local storage (the theme) persists in the cache folder, so nothing is written to the data
  // folder before the vault is.
  g_autofree gchar* base = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), "webview", nullptr);
  g_autofree gchar* data = g_build_filename(base, "data", nullptr);
  g_autofree gchar* cache = g_build_filename(base, "cache", nullptr);
  g_autoptr(WebKitWebsiteDataManager) data_manager = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data, "base-cache-directory", cache, nullptr));
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The web process runs in its bubblewrap sandbox wherever the system has it.
  g_autofree gchar* bwrap = g_find_program_in_path("bwrap");
  if (bwrap != nullptr) webkit_web_context_set_sandbox_enabled(context, TRUE);
  return context;
}

WebKitSettings* create_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // The TOTP card copies its code with the page's clipboard API and takes it off again 15 s
  // later from a timer, after reading that the clipboard still holds it; without this grant
  // WebKit refuses both outside a click. The grant covers every script in the view; the page's
  // policy, which runs only our own scripts by hash, is what keeps that to ours.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // The page is drawn on the CPU. Where GL is software (virtual machines, remote desktops,
  // llvmpipe) WebKit's accelerated compositing stalls the first frame after each change for
  // seconds, and on several GPU stacks it paints a blank window; nothing in the interface needs
  // a GPU, and the CPU path paints each change at once.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

}  // namespace

WebKitWebView* create_web_view(const std::string& identifier, EmbeddedScheme& scheme, PageBridge& bridge) {
  g_autoptr(WebKitWebContext) context = create_web_context(identifier);
  scheme.register_on(context);
  refuse_downloads(context);

  g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
  bridge.listen_on(content);

  g_autoptr(WebKitSettings) settings = create_settings();

  const WebViewHook& hook = web_view_hook();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            hook.controlled_by_automation ? TRUE : FALSE, nullptr));
  if (hook.view_created) hook.view_created(context, view);
  apply_navigation_policy(view);
  bridge.follow_loads_of(view);
  return view;
}

}  // namespace vault::platform::gtk
