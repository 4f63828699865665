// tarvokseal-vault-probe — the real program (the same shell `run`) with a test-only observer:
// once the page has loaded it runs a script in the page through WebKit and prints the outcome
// as one line "PROBE {json}" on stdout. Built only for the tests; the shipped program has no
// such code.
// With --automation it is instead the program that WebKitWebDriver starts: its view may be
// driven by a WebDriver session (see automate()); --data-home DIR gives it fresh XDG data and
// cache folders under DIR.
// VAULT_PROBE_ACCELERATION=never|always|on-demand sets WebKit's hardware acceleration policy
// of the view, so a bench can compare the policies; the shipped program always draws on the CPU.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/prctl.h>
#include <sys/resource.h>

#include "platform/linux/web_view_hook.hpp"
#include "shell/run.hpp"

namespace {

constexpr const char* PROBE_SCRIPT = R"JS(
const bridge = window.__TARVOKSEAL__;
const out = {};
const invoke = (cmd, args) => bridge.invoke(cmd, args);
const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// What arrives on its own time (reports, events) is waited for, up to 20 s on a slow machine;
// then a moment more, for any that should not come.
const arrived = async (done) => {
  for (const end = performance.now() + 20000; !done() && performance.now() < end;) await sleep(20);
  await sleep(300);
};
out.url = location.href;
out.title = document.title;
out.theme = document.documentElement.getAttribute("data-theme");
out.bridgeFrozen = Object.isFrozen(bridge);
out.bridgeKeys = Object.keys(bridge).sort().join(",");
out.bridgeReplaceable = (() => { try { window.__TARVOKSEAL__ = null; } catch (e) {} return window.__TARVOKSEAL__ !== bridge; })();

window.__probeInlineRan = false;
const violations = [];
document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective || e.violatedDirective));
const inline = document.createElement("script");
inline.textContent = "window.__probeInlineRan = true;";
document.head.appendChild(inline);
const frame = document.createElement("iframe");
frame.src = "https://example.com/";
document.body.appendChild(frame);
await arrived(() => violations.length >= 2);
frame.remove();
out.inlineRan = window.__probeInlineRan;
out.violations = violations.sort();

out.firstStatus = await settle(invoke("vault_status", {}));
out.unknown = await settle(invoke("no_such_command", {}));
out.malformed = await settle(invoke("unlock", []));
out.refusedOperation = JSON.parse(await window.webkit.messageHandlers.tarvokseal.postMessage({ op: "window.close" }));
out.windowOpen = window.open("tarvokseal://localhost/index.html") === null;

const heard = [];
const id = await bridge.subscribe("vault://locked", (payload) => heard.push(payload));
out.subscriptionId = typeof id;
out.created = await settle(invoke("create_vault", { password: "correct horse battery" }));
out.lock = await settle(invoke("lock", {}));
await arrived(() => heard.length >= 1);
out.lockedEvents = heard.slice();
await bridge.unsubscribe("vault://locked", id);
out.unlock = await settle(invoke("unlock", { password: "correct horse battery" }));
out.wrongPassword = await settle(invoke("unlock", { password: "not the password!" }));
// The backup's save dialog opens (the observer below cancels it) in a process that is not dumpable.
out.exportDialog = await settle(invoke("export_backup", {}));
const saved = await settle(invoke("save_item", {
  item: { kind: "password", title: "Mail", username: "me@example.org", password: "Pr0be-Secret!" } }));
out.saved = saved.ok;
out.copy = saved.ok ? await settle(invoke("copy_field", { id: saved.value.id, field: "password" })) : null;
out.appMounted = document.getElementById("app") !== null && document.getElementById("app").childElementCount > 0;
localStorage.setItem("theme", "dark");  // read again by the next start
return JSON.stringify(out);
)JS";

// With PROBE_THEME_ONLY set: what a later start paints with the stored theme.
constexpr const char* THEME_SCRIPT = R"JS(
return JSON.stringify({ theme: document.documentElement.getAttribute("data-theme"), stored: localStorage.getItem("theme") });
)JS";

void press_key(GtkWidget* window, guint keyval) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.keyval = keyval;
  event->key.state = GDK_CONTROL_MASK;
  event->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gtk_widget_event(window, event);
  gdk_event_free(event);
}

void on_probe_done(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == nullptr) {
    std::printf("PROBE {\"probeError\":\"%s\"}\n", error != nullptr ? error->message : "unknown");
    if (error != nullptr) g_error_free(error);
  } else {
    gchar* text = jsc_value_to_string(value);
    std::printf("PROBE %s\n", text);
    g_free(text);
    g_object_unref(value);
  }
  std::fflush(stdout);
  // Then tries to navigate away; the driver checks that the page stayed.
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "location.href = 'https://example.com/';", -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  // The shell's zoom keys, delivered to the window as key presses.
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  press_key(window, GDK_KEY_plus);
  press_key(window, GDK_KEY_plus);
  press_key(window, GDK_KEY_minus);
  g_timeout_add(1500, [](gpointer data) -> gboolean {
    const double zoomed = webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(data));
    press_key(gtk_widget_get_toplevel(GTK_WIDGET(data)), GDK_KEY_0);
    std::printf("PROBE-ZOOM %.2f\n", zoomed);
    std::printf("PROBE-URI %s\n", webkit_web_view_get_uri(WEBKIT_WEB_VIEW(data)));
    std::fflush(stdout);
    return G_SOURCE_REMOVE;
  }, view);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  static bool probed = false;
  if (event != WEBKIT_LOAD_FINISHED || probed) return;
  probed = true;
  // A moment for the interface's module to mount.
  g_timeout_add(1000, [](gpointer data) -> gboolean {
    const char* script = g_getenv("PROBE_THEME_ONLY") != nullptr ? THEME_SCRIPT : PROBE_SCRIPT;
    webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(data), script, -1, nullptr, nullptr, nullptr,
                                                   nullptr, on_probe_done, nullptr);
    return G_SOURCE_REMOVE;
  }, view);
}

// Answers the first file dialog that opens with Cancel, and says that it opened.
gboolean cancel_file_dialog(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* it = windows; it != nullptr && dialog == nullptr; it = it->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) dialog = GTK_WIDGET(it->data);
  }
  g_list_free(windows);
  if (dialog == nullptr) return G_SOURCE_CONTINUE;
  std::printf("PROBE-FILE-DIALOG %s\n", gtk_window_get_title(GTK_WINDOW(dialog)));
  std::fflush(stdout);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  return G_SOURCE_REMOVE;
}

gboolean find_view(gpointer) {
  if (gdk_display_get_default() == nullptr) return G_SOURCE_CONTINUE;
  GList* windows = gtk_window_list_toplevels();
  WebKitWebView* view = nullptr;
  for (GList* it = windows; it != nullptr && view == nullptr; it = it->next) {
    if (!GTK_IS_APPLICATION_WINDOW(it->data)) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(it->data));
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) view = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(windows);
  if (view == nullptr) return G_SOURCE_CONTINUE;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  std::printf("PROBE-WINDOW ready\n");
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  std::printf("PROBE-DUMPS dumpable=%d core=%llu/%llu\n", prctl(PR_GET_DUMPABLE, 0, 0, 0, 0),
              static_cast<unsigned long long>(core.rlim_cur), static_cast<unsigned long long>(core.rlim_max));
  std::fflush(stdout);
  g_timeout_add(50, cancel_file_dialog, nullptr);
  return G_SOURCE_REMOVE;
}

// The session asks for a view to drive: the window's own one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "tarvokseal-vault-probe");
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

// Ending the session closes the view; the window closes as if the user had closed it.
void on_view_close(WebKitWebView* view, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(window)) gtk_window_close(GTK_WINDOW(window));
}

void automate(vault::platform::gtk::WebViewHook& hook) {
  hook.controlled_by_automation = true;
  hook.view_created = [](WebKitWebContext* context, WebKitWebView* view) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
  };
}

// The policy named by VAULT_PROBE_ACCELERATION, if any; false for a name WebKit has no policy of.
bool acceleration_from_env(std::optional<WebKitHardwareAccelerationPolicy>& policy) {
  const char* name = std::getenv("VAULT_PROBE_ACCELERATION");
  if (name == nullptr) return true;
  const std::string_view text = name;
  if (text == "never") {
    policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  } else if (text == "always") {
    policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  } else if (text == "on-demand") {
    policy = WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
  } else {
    return false;
  }
  return true;
}

// Runs after the hook's own step: the settings are the view's, before the page loads.
void set_acceleration(vault::platform::gtk::WebViewHook& hook, WebKitHardwareAccelerationPolicy policy) {
  hook.view_created = [then = std::move(hook.view_created), policy](WebKitWebContext* context, WebKitWebView* view) {
    if (then) then(context, view);
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view), policy);
  };
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") {
      automation = true;
    } else if (arg == "--data-home" && i + 1 < argc) {
      const std::string home = argv[++i];
      setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    } else {
      rest.push_back(argv[i]);
    }
  }
  rest.push_back(nullptr);
  std::optional<WebKitHardwareAccelerationPolicy> acceleration;
  if (!acceleration_from_env(acceleration)) {
    std::fprintf(stderr, "VAULT_PROBE_ACCELERATION: never, always or on-demand\n");
    return 2;
  }
  vault::platform::gtk::WebViewHook hook;
  if (automation) {
    automate(hook);
  } else {
    g_timeout_add(20, find_view, nullptr);
  }
  if (acceleration) set_acceleration(hook, *acceleration);
  vault::platform::gtk::install_web_view_hook(std::move(hook));
  vault::shell::run(static_cast<int>(rest.size() - 1), rest.data());
}
