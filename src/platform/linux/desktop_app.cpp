// desktop_app.cpp — GtkApplication + WebKitGTK behind run_desktop: the single-instance guard,
// the window "main" with its web view, the embedded scheme, the page bridge, the page's
// permissions and the run events. Everything here runs on the main thread unless marked.
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <glib-unix.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/json.hpp"
#include "core/secret_string.hpp"
#include "platform/desktop_shell.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/native_file_dialogs.hpp"
#include "platform/linux/page_bridge_script.hpp"
#include "platform/linux/system_clipboard.hpp"
#include "platform/linux/web_view_hook.hpp"

namespace vault::platform {
namespace {

constexpr const char* PAGE_SCHEME = "tarvokseal";
constexpr const char* PAGE_HOST = "localhost";
constexpr double ZOOM_STEP = 1.1;
constexpr double ZOOM_MIN = 0.3;
constexpr double ZOOM_MAX = 3.0;
constexpr std::size_t EVENT_QUEUE_LIMIT = 64;
constexpr int MAX_PAGE_RESTARTS = 3;

// Deleted with explicit_bzero first: replies and arguments may carry secrets.
void wipe_and_free(gchar* text) {
  if (text == nullptr) return;
  explicit_bzero(text, std::char_traits<char>::length(text));
  g_free(text);
}

std::string origin_prefix() { return std::string(PAGE_SCHEME) + "://" + PAGE_HOST + "/"; }

bool is_embedded_uri(const char* uri) {
  if (uri == nullptr) return false;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  const bool ours = scheme != nullptr && host != nullptr && g_ascii_strcasecmp(scheme, PAGE_SCHEME) == 0 &&
                    g_ascii_strcasecmp(host, PAGE_HOST) == 0 && g_uri_get_port(parsed) == -1 &&
                    g_uri_get_userinfo(parsed) == nullptr;
  g_uri_unref(parsed);
  return ours;
}

// The page's JSON value as a JSON text, or "" when it is not one.
std::string json_quote(std::string_view text) {
  core::JsonWriter writer;
  writer.string(text);
  return std::string(writer.view());
}

class LinuxDesktop final : public DesktopApp, public core::EventSink {
 public:
  explicit LinuxDesktop(DesktopSpec spec)
      : spec_(std::move(spec)),
        clipboard_(std::make_unique<gtk::SystemClipboard>()),
        dialogs_(std::make_unique<gtk::NativeFileDialogs>([this] { return window_; })) {}

  int run(DesktopCallbacks callbacks, int argc, char** argv) override;

  Clipboard& clipboard() override { return *clipboard_; }
  FileDialogs& file_dialogs() override { return *dialogs_; }
  core::EventSink& events() override { return *this; }
  bool focus_window(std::string_view label) override;

  // Any thread: posted to the main loop, never waited for (dropped when no memory is left to post it).
  void emit_event(std::string_view name, std::string_view payload_json) noexcept override try {
    post_to_main_guarded([this, name = std::string(name), payload = std::string(payload_json)] {
      deliver_event(name, payload);
    });
  } catch (...) {
  }

 private:
  void post_to_main_guarded(std::function<void()> work) { gtk::post_to_main(std::move(work)); }

  // Application signals.
  static void on_startup(GApplication*, gpointer self);
  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self);
  static void on_activate(GApplication*, gpointer self);
  static void on_shutdown(GApplication*, gpointer self);
  static gboolean on_quit_signal(gpointer self);

  void start_primary();
  void create_window();
  WebKitWebView* create_web_view();
  void report(RunEvent event);

  // Window and view signals.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* key, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self);

  void serve(WebKitURISchemeRequest* request);
  void handle_message(JSCValue* message, WebKitScriptMessageReply* reply);
  void handle_invoke(JSCValue* message, WebKitScriptMessageReply* reply);
  void deliver_event(const std::string& name, const std::string& payload);
  void flush_events();
  void reset_page_state();
  void zoom_by(double factor);

  static void reply_envelope(WebKitScriptMessageReply* reply, JSCContext* context, bool ok, std::string_view json);
  static void reply_refusal(WebKitScriptMessageReply* reply, JSCContext* context, std::string_view text) {
    reply_envelope(reply, context, false, json_quote(text));
  }

  DesktopSpec spec_;
  DesktopCallbacks callbacks_;
  GtkApplication* app_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<gtk::SystemClipboard> clipboard_;
  std::unique_ptr<gtk::NativeFileDialogs> dialogs_;
  bool started_ = false;
  bool exit_requested_ = false;
  int page_restarts_ = 0;

  // The page's event subscriptions and its one waiting "events" message.
  struct Subscription {
    std::string event;
    double id;
  };
  std::vector<Subscription> subscriptions_;
  double next_subscription_id_ = 1;
  WebKitScriptMessageReply* event_poll_ = nullptr;
  JSCContext* event_poll_context_ = nullptr;
  std::vector<std::string> queued_events_;
};

// ---------------------------------------------------------------------------------------------
// Application life.

int LinuxDesktop::run(DesktopCallbacks callbacks, int argc, char** argv) {
  callbacks_ = std::move(callbacks);
  gtk::adopt_main_thread();
  app_ = gtk_application_new(spec_.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app_, "startup", G_CALLBACK(on_startup), this);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
  g_signal_connect(app_, "activate", G_CALLBACK(on_activate), this);
  g_signal_connect(app_, "shutdown", G_CALLBACK(on_shutdown), this);

  // The program takes no options: "--" stops option parsing so that every argument reaches
  // the hand-over as it was given, and none can make this launch print help and stop.
  std::vector<char*> args;
  args.push_back(argc > 0 ? argv[0] : const_cast<char*>("tarvokseal-vault"));
  static char separator[] = "--";
  args.push_back(separator);
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(app_), static_cast<int>(args.size() - 1), args.data());
  g_object_unref(app_);
  return status;
}

void LinuxDesktop::on_startup(GApplication*, gpointer self) {
  g_unix_signal_add(SIGTERM, on_quit_signal, self);
  g_unix_signal_add(SIGINT, on_quit_signal, self);
  g_unix_signal_add(SIGHUP, on_quit_signal, self);
}

int LinuxDesktop::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self) {
  auto* desktop = static_cast<LinuxDesktop*>(self);
  if (!g_application_command_line_get_is_remote(line)) {
    desktop->start_primary();
    return 0;
  }
  std::vector<std::string> args;
  int count = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &count);
  for (int i = 1; i < count; ++i) {
    if (i == 1 && std::string_view(argv[i]) == "--") continue;
    args.emplace_back(argv[i]);
  }
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(line);
  if (desktop->started_ && desktop->callbacks_.second_instance) {
    desktop->callbacks_.second_instance(std::move(args), cwd != nullptr ? cwd : "");
  }
  return 0;  // the later launch always ends with status 0
}

void LinuxDesktop::on_activate(GApplication*, gpointer self) {
  // Activation from outside (a desktop launcher over D-Bus) without a command line.
  auto* desktop = static_cast<LinuxDesktop*>(self);
  if (!desktop->started_) {
    desktop->start_primary();
  } else if (desktop->callbacks_.second_instance) {
    desktop->callbacks_.second_instance({}, "");
  }
}

void LinuxDesktop::start_primary() {
  if (started_) return;
  started_ = true;
  create_window();
  if (callbacks_.setup) callbacks_.setup();
  const std::string page = origin_prefix() + spec_.window.page;
  webkit_web_view_load_uri(view_, page.c_str());
}

void LinuxDesktop::report(RunEvent event) {
  if (event == RunEvent::ExitRequested) {
    exit_requested_ = true;
    // From here on no worker waits for this thread, so the exit handler may take any lock.
    gtk::begin_shutdown();
  }
  if (callbacks_.run_event) callbacks_.run_event(event);
}

void LinuxDesktop::on_shutdown(GApplication*, gpointer self) {
  auto* desktop = static_cast<LinuxDesktop*>(self);
  if (!desktop->exit_requested_) desktop->report(RunEvent::ExitRequested);
  desktop->report(RunEvent::Exit);
  if (desktop->event_poll_ != nullptr) {
    webkit_script_message_reply_unref(desktop->event_poll_);
    g_object_unref(desktop->event_poll_context_);
    desktop->event_poll_ = nullptr;
  }
}

gboolean LinuxDesktop::on_quit_signal(gpointer self) {
  auto* desktop = static_cast<LinuxDesktop*>(self);
  if (desktop->window_ != nullptr) {
    if (!desktop->exit_requested_) desktop->report(RunEvent::ExitRequested);
    gtk_widget_destroy(GTK_WIDGET(desktop->window_));
  } else {
    g_application_quit(G_APPLICATION(desktop->app_));
  }
  return G_SOURCE_CONTINUE;
}

bool LinuxDesktop::focus_window(std::string_view label) {
  if (window_ == nullptr || label != spec_.window.label) return false;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) || native == nullptr) return true;
  // Presenting a minimised window would restore it; the hand-over only asks for the focus.
  if ((gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0) return true;
  gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The window and its web view.

void LinuxDesktop::create_window() {
  const WindowSpec& spec = spec_.window;
  window_ = GTK_WINDOW(gtk_application_window_new(app_));
  gtk_window_set_title(window_, spec.title.c_str());
  gtk_window_set_default_size(window_, spec.width, spec.height);
  if (spec.icon && spec.icon->width > 0 && spec.icon->height > 0 &&
      spec.icon->rgba.size() == static_cast<std::size_t>(spec.icon->width) * spec.icon->height * 4) {
    GBytes* pixels = g_bytes_new(spec.icon->rgba.data(), spec.icon->rgba.size());
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, spec.icon->width,
                                                spec.icon->height, spec.icon->width * 4);
    g_bytes_unref(pixels);
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
  } else {
    gtk_window_set_icon_name(window_, spec_.identifier.c_str());
  }
  GdkGeometry limits{};
  limits.min_width = spec.min_width;
  limits.min_height = spec.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);

  view_ = create_web_view();
  gtk_widget_set_size_request(GTK_WIDGET(view_), spec.min_width, spec.min_height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

WebKitWebView* LinuxDesktop::create_web_view() {
  // Local storage (the theme) persists in the cache folder, so nothing is written to the data
  // folder before the vault is.
  gchar* base = g_build_filename(g_get_user_cache_dir(), spec_.identifier.c_str(), "webview", nullptr);
  gchar* data = g_build_filename(base, "data", nullptr);
  gchar* cache = g_build_filename(base, "cache", nullptr);
  WebKitWebsiteDataManager* data_manager = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data, "base-cache-directory", cache, nullptr));
  g_free(base);
  g_free(data);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The web process runs in its bubblewrap sandbox wherever the system has it.
  gchar* bwrap = g_find_program_in_path("bwrap");
  if (bwrap != nullptr) webkit_web_context_set_sandbox_enabled(context, TRUE);
  g_free(bwrap);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, PAGE_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, PAGE_SCHEME);
  webkit_web_context_register_uri_scheme(context, PAGE_SCHEME, on_scheme_request, this, nullptr);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download), nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string handler_signal = "script-message-with-reply-received::" + std::string(gtk::BRIDGE_HANDLER_NAME);
  g_signal_connect(content, handler_signal.c_str(), G_CALLBACK(on_page_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, gtk::BRIDGE_HANDLER_NAME.data(),
                                                                         nullptr);
  const std::string script(gtk::page_bridge_script());
  WebKitUserScript* bridge = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  const gtk::WebViewHook& hook = gtk::web_view_hook();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            hook.controlled_by_automation ? TRUE : FALSE, nullptr));
  if (hook.view_created) hook.view_created(context, view);
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(context);
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&view_));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_gone), this);
  return view;
}

gboolean LinuxDesktop::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* desktop = static_cast<LinuxDesktop*>(self);
  if (!desktop->exit_requested_) desktop->report(RunEvent::ExitRequested);
  return FALSE;  // the exit is never held up
}

gboolean LinuxDesktop::on_key_press(GtkWidget*, GdkEventKey* key, gpointer self) {
  auto* desktop = static_cast<LinuxDesktop*>(self);
  const guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_CONTROL_MASK && modifiers != (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return FALSE;
  switch (key->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      desktop->zoom_by(ZOOM_STEP);
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      desktop->zoom_by(1.0 / ZOOM_STEP);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      if (desktop->view_ != nullptr) webkit_web_view_set_zoom_level(desktop->view_, 1.0);
      return TRUE;
    default:
      return FALSE;
  }
}

void LinuxDesktop::zoom_by(double factor) {
  if (view_ == nullptr) return;
  const double level = std::clamp(webkit_web_view_get_zoom_level(view_) * factor, ZOOM_MIN, ZOOM_MAX);
  webkit_web_view_set_zoom_level(view_, level);
}

gboolean LinuxDesktop::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      // Only the embedded pages: a dropped file, a link or a script cannot take the view away.
      if (is_embedded_uri(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);  // no downloads
      }
      return TRUE;
    }
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

GtkWidget* LinuxDesktop::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean LinuxDesktop::on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void LinuxDesktop::on_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_cancel(download);
}

void LinuxDesktop::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new document starts with no subscriptions; the old one's waiting message goes.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<LinuxDesktop*>(self)->reset_page_state();
}

void LinuxDesktop::on_web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  auto* desktop = static_cast<LinuxDesktop*>(self);
  desktop->reset_page_state();
  // A web process that cannot start at all (no sandbox possible, say) must not loop forever.
  if (desktop->exit_requested_ || ++desktop->page_restarts_ > MAX_PAGE_RESTARTS) return;
  const std::string page = origin_prefix() + desktop->spec_.window.page;
  webkit_web_view_load_uri(view, page.c_str());
}

// ---------------------------------------------------------------------------------------------
// The embedded files.

void LinuxDesktop::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<LinuxDesktop*>(self)->serve(request);
}

void LinuxDesktop::serve(WebKitURISchemeRequest* request) {
  const auto refuse = [request](GIOErrorEnum code, const char* text) {
    GError* error = g_error_new_literal(G_IO_ERROR, code, text);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  };
  if (view_ == nullptr || webkit_uri_scheme_request_get_web_view(request) != view_ ||
      !is_embedded_uri(webkit_uri_scheme_request_get_uri(request))) {
    refuse(G_IO_ERROR_PERMISSION_DENIED, "Only the window's own pages are served.");
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0) {
    refuse(G_IO_ERROR_NOT_SUPPORTED, "Only GET requests are served.");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<WebAsset> asset = spec_.assets ? spec_.assets(path != nullptr ? path : "") : std::nullopt;
  if (!asset) {
    refuse(G_IO_ERROR_NOT_FOUND, "No such file in the embedded set.");
    return;
  }
  GBytes* bytes = g_bytes_new(asset->bytes.data(), asset->bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The policy goes out as a header: a meta tag cannot carry frame-ancestors.
  if (asset->content_type.starts_with("text/html") && spec_.page_policy) {
    const std::string policy = spec_.page_policy(path != nullptr ? path : "");
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// ---------------------------------------------------------------------------------------------
// The page bridge.

gboolean LinuxDesktop::on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                       gpointer self) {
  static_cast<LinuxDesktop*>(self)->handle_message(message, reply);
  return TRUE;
}

void LinuxDesktop::reply_envelope(WebKitScriptMessageReply* reply, JSCContext* context, bool ok,
                                  std::string_view json) {
  core::SecretString envelope;
  envelope.reserve(json.size() + 24);
  envelope.append(ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)");
  envelope.append(json);
  envelope.append("}");
  JSCValue* value = jsc_value_new_from_json(context, envelope.c_str());
  if (value == nullptr || jsc_value_is_undefined(value)) {
    if (value != nullptr) g_object_unref(value);
    value = jsc_value_new_from_json(context, R"({"ok":false,"error":"The shell could not read the reply."})");
  }
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

namespace {

// A text member of the page's message, or nothing.
std::optional<std::string> text_member(JSCValue* message, const char* name) {
  JSCValue* member = jsc_value_object_get_property(message, name);
  std::optional<std::string> text;
  if (member != nullptr && jsc_value_is_string(member)) {
    gchar* raw = jsc_value_to_string(member);
    text = std::string(raw);
    wipe_and_free(raw);
  }
  if (member != nullptr) g_object_unref(member);
  return text;
}

}  // namespace

void LinuxDesktop::handle_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(message);
  // Only the embedded page in window "main" may speak to the shell.
  if (view_ == nullptr || !is_embedded_uri(webkit_web_view_get_uri(view_)) || !jsc_value_is_object(message)) {
    reply_refusal(reply, context, "The page may not use the shell.");
    return;
  }
  const auto op = text_member(message, "op");
  if (op == "invoke") {
    handle_invoke(message, reply);
    return;
  }
  // The shell's own operations go through the grant; the event wait belongs to subscribing.
  const std::string operation = op == "subscribe" || op == "events" ? std::string(PAGE_OP_SUBSCRIBE)
                                : op == "unsubscribe"                ? std::string(PAGE_OP_UNSUBSCRIBE)
                                                                     : op.value_or("");
  if (!spec_.page_gate || !spec_.page_gate(spec_.window.label, true, operation)) {
    reply_refusal(reply, context, "The shell does not permit this operation.");
    return;
  }
  if (op == "subscribe") {
    const auto event = text_member(message, "event");
    if (!event || event->empty()) {
      reply_refusal(reply, context, "subscribe needs an event name.");
      return;
    }
    const double id = next_subscription_id_++;
    subscriptions_.push_back({*event, id});
    reply_envelope(reply, context, true, std::to_string(static_cast<long long>(id)));
    return;
  }
  if (op == "unsubscribe") {
    const auto event = text_member(message, "event");
    JSCValue* id = jsc_value_object_get_property(message, "id");
    const bool numeric = id != nullptr && jsc_value_is_number(id);
    const double wanted = numeric ? jsc_value_to_double(id) : 0;
    if (id != nullptr) g_object_unref(id);
    if (!event || !numeric) {
      reply_refusal(reply, context, "unsubscribe needs an event name and a subscription id.");
      return;
    }
    std::erase_if(subscriptions_, [&](const Subscription& s) { return s.event == *event && s.id == wanted; });
    reply_envelope(reply, context, true, "null");
    return;
  }
  if (op == "events") {
    if (event_poll_ != nullptr) {
      reply_envelope(event_poll_, event_poll_context_, true, "[]");
      webkit_script_message_reply_unref(event_poll_);
      g_object_unref(event_poll_context_);
    }
    event_poll_ = webkit_script_message_reply_ref(reply);
    event_poll_context_ = JSC_CONTEXT(g_object_ref(context));
    flush_events();
    return;
  }
  // The page gets the bridge's three operations and nothing else: no window, application,
  // web-view or dialog operation is offered.
  reply_refusal(reply, context, "The shell does not permit this operation.");
}

void LinuxDesktop::handle_invoke(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(message);
  const auto command = text_member(message, "cmd");
  if (!command || command->empty()) {
    reply_refusal(reply, context, "A command needs a name.");
    return;
  }
  // The command handler parses the text (once) and refuses anything but an object; missing
  // arguments reach it as the empty text, which is no JSON at all.
  auto args = text_member(message, "args");
  if (!callbacks_.commands) {
    if (args) explicit_bzero(args->data(), args->size());
    reply_refusal(reply, context, "The shell has no command handler.");
    return;
  }
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  // The reply may come from any thread, exactly once; it is answered on the main thread.
  CommandReply answer = [reply, context](bool ok, core::SecretString json) {
    gtk::post_to_main([reply, context, ok, json = std::move(json)]() mutable {
      reply_envelope(reply, context, ok, json.view());
      json.wipe();
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  };
  core::SecretString args_json(args ? std::string_view(*args) : std::string_view());
  if (args) explicit_bzero(args->data(), args->size());
  callbacks_.commands(*command, std::move(args_json), std::move(answer));
}

void LinuxDesktop::deliver_event(const std::string& name, const std::string& payload) {
  const bool heard = std::any_of(subscriptions_.begin(), subscriptions_.end(),
                                 [&](const Subscription& s) { return s.event == name; });
  if (!heard) return;
  if (queued_events_.size() >= EVENT_QUEUE_LIMIT) queued_events_.erase(queued_events_.begin());
  queued_events_.push_back(R"({"event":)" + json_quote(name) + R"(,"payload":)" + payload + "}");
  flush_events();
}

void LinuxDesktop::flush_events() {
  if (event_poll_ == nullptr || queued_events_.empty()) return;
  std::string batch = "[";
  for (std::size_t i = 0; i < queued_events_.size(); ++i) {
    if (i > 0) batch += ",";
    batch += queued_events_[i];
  }
  batch += "]";
  queued_events_.clear();
  reply_envelope(event_poll_, event_poll_context_, true, batch);
  webkit_script_message_reply_unref(event_poll_);
  g_object_unref(event_poll_context_);
  event_poll_ = nullptr;
  event_poll_context_ = nullptr;
}

void LinuxDesktop::reset_page_state() {
  subscriptions_.clear();
  queued_events_.clear();
  if (event_poll_ != nullptr) {
    webkit_script_message_reply_unref(event_poll_);
    g_object_unref(event_poll_context_);
    event_poll_ = nullptr;
    event_poll_context_ = nullptr;
  }
}

}  // namespace

std::unique_ptr<DesktopApp> make_desktop_app(DesktopSpec spec) {
  return std::make_unique<LinuxDesktop>(std::move(spec));
}

}  // namespace vault::platform
