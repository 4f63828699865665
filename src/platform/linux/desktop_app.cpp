// desktop_app.cpp — the application's life behind make_desktop_app: GtkApplication with its
// single-instance guard, the hand-over from a later launch, start-up and shutdown, the run
// events, and a page that is reloaded when its web process dies. The window, the view, the
// scheme and the bridge live in their own files. Main thread unless marked.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <glib-unix.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_shell.hpp"
#include "platform/linux/embedded_origin.hpp"
#include "platform/linux/embedded_scheme.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/main_window.hpp"
#include "platform/linux/native_file_dialogs.hpp"
#include "platform/linux/page_bridge.hpp"
#include "platform/linux/system_clipboard.hpp"
#include "platform/linux/web_view.hpp"

namespace vault::platform {
namespace {

constexpr int MAX_PAGE_RESTARTS = 3;

class LinuxDesktop final : public DesktopApp, public core::EventSink {
 public:
  explicit LinuxDesktop(DesktopOptions options)
      : options_(std::move(options)),
        window_([this] { close_requested(); }),
        scheme_(std::move(options_.assets), std::move(options_.page_policy), [this] { return window_.view(); }),
        bridge_(options_.window.label, std::move(options_.page_gate), [this] { return window_.view(); }),
        clipboard_(std::make_unique<gtk::SystemClipboard>()),
        dialogs_(std::make_unique<gtk::NativeFileDialogs>([this] { return window_.window(); })) {}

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
  static void on_web_process_gone(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

  void start_primary();
  void close_requested();
  void report(RunEvent event);
  void deliver_event(const std::string& name, const std::string& payload) { bridge_.deliver_event(name, payload); }

  DesktopOptions options_;
  DesktopCallbacks callbacks_;
  GtkApplication* app_ = nullptr;
  gtk::MainWindow window_;
  gtk::EmbeddedScheme scheme_;
  gtk::PageBridge bridge_;
  std::unique_ptr<gtk::SystemClipboard> clipboard_;
  std::unique_ptr<gtk::NativeFileDialogs> dialogs_;
  bool started_ = false;
  bool exit_requested_ = false;
  int page_restarts_ = 0;
};

int LinuxDesktop::run(DesktopCallbacks callbacks, int argc, char** argv) {
  callbacks_ = std::move(callbacks);
  bridge_.set_command_handler(std::move(callbacks_.commands));
  gtk::adopt_main_thread();
  app_ = gtk_application_new(options_.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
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
  g_auto(GStrv) argv = g_application_command_line_get_arguments(line, &count);
  for (int i = 1; i < count; ++i) {
    if (i == 1 && std::string_view(argv[i]) == "--") continue;
    args.emplace_back(argv[i]);
  }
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
  window_.open(app_, options_.identifier, options_.window, [this] {
    WebKitWebView* view = gtk::create_web_view(options_.identifier, scheme_, bridge_);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_gone), this);
    return view;
  });
  if (callbacks_.setup) callbacks_.setup();
  const std::string page = gtk::embedded_page_uri(options_.window.page);
  webkit_web_view_load_uri(window_.view(), page.c_str());
}

void LinuxDesktop::close_requested() {
  if (!exit_requested_) report(RunEvent::ExitRequested);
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
  // The page's waiting message is released unanswered; no page is left to read it.
  desktop->bridge_.reset();
}

gboolean LinuxDesktop::on_quit_signal(gpointer self) {
  auto* desktop = static_cast<LinuxDesktop*>(self);
  if (GtkWindow* window = desktop->window_.window(); window != nullptr) {
    if (!desktop->exit_requested_) desktop->report(RunEvent::ExitRequested);
    gtk_widget_destroy(GTK_WIDGET(window));
  } else {
    g_application_quit(G_APPLICATION(desktop->app_));
  }
  return G_SOURCE_CONTINUE;
}

bool LinuxDesktop::focus_window(std::string_view label) {
  if (window_.window() == nullptr || label != options_.window.label) return false;
  window_.focus();
  return true;
}

void LinuxDesktop::on_web_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  auto* desktop = static_cast<LinuxDesktop*>(self);
  desktop->bridge_.reset();
  // A web process that cannot start at all (no sandbox possible, say) must not loop forever.
  if (desktop->exit_requested_ || ++desktop->page_restarts_ > MAX_PAGE_RESTARTS) return;
  const std::string page = gtk::embedded_page_uri(desktop->options_.window.page);
  webkit_web_view_load_uri(view, page.c_str());
}

}  // namespace

std::unique_ptr<DesktopApp> make_desktop_app(DesktopOptions options) {
  return std::make_unique<LinuxDesktop>(std::move(options));
}

}  // namespace vault::platform
