// main_window.hpp — the native window "main": its title, sizes and icon, the zoom keys, and the
// web view that fills it. Main thread. Closing it is reported, never held up; what runs in
// the view is not its business.
#pragma once

#include <functional>
#include <string>

#include "platform/desktop_shell.hpp"

typedef struct _GdkEventKey GdkEventKey;
typedef union _GdkEvent GdkEvent;
typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace vault::platform::gtk {

class MainWindow {
 public:
  // `on_close` runs when the user asks the window to close.
  explicit MainWindow(std::function<void()> on_close);

  // Builds the window on `app` around the view `make_view` returns and shows it. Without an
  // icon in `options` the window takes the system icon named `identifier`.
  void open(GtkApplication* app, const std::string& identifier, const WindowOptions& options,
            const std::function<WebKitWebView*()>& make_view);

  // Focuses and raises the window; a hidden or minimised window stays as it is.
  void focus();

  // Null before open and once destroyed.
  [[nodiscard]] GtkWindow* window() const { return window_; }
  [[nodiscard]] WebKitWebView* view() const { return view_; }

 private:
  static int on_delete(GtkWidget*, GdkEvent*, void* self);
  static int on_key_press(GtkWidget*, GdkEventKey* key, void* self);
  void zoom_by(double factor);

  std::function<void()> on_close_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace vault::platform::gtk
