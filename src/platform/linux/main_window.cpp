/*
 * Builds one GTK window around a web view supplied by the caller and handles its close request,
 * zoom keys and focus. Weak pointers set both members to null when GTK destroys the widgets, which
 * is why later calls test them first. The signal handlers and weak pointers hold raw addresses
 * into this object, so it must not move and must outlive the window.
 */
#include "platform/linux/main_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>

namespace vault::platform::gtk {
namespace {

constexpr double ZOOM_STEP = 1.1;
constexpr double ZOOM_MIN = 0.3;
constexpr double ZOOM_MAX = 3.0;

void set_icon(GtkWindow* window, const std::string& identifier, const std::optional<WindowIcon>& icon) {
  // The pixel buffer must hold exactly four bytes per pixel, 16384 for a 64 by 64 icon; a shorter
  // one would be read past its end. Any mismatch falls back to the named icon.
  if (icon && icon->width > 0 && icon->height > 0 &&
      icon->rgba.size() == static_cast<std::size_t>(icon->width) * icon->height * 4) {
    // The bytes are copied, so the image does not depend on how long `icon` lives.
    g_autoptr(GBytes) pixels = g_bytes_new(icon->rgba.data(), icon->rgba.size());
    g_autoptr(GdkPixbuf) image = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                           icon->height, icon->width * 4);
    gtk_window_set_icon(window, image);
  } else {
    gtk_window_set_icon_name(window, identifier.c_str());
  }
}

}  // namespace

MainWindow::MainWindow(std::function<void()> on_close) : on_close_(std::move(on_close)) {}

void MainWindow::open(GtkApplication* app, const std::string& identifier, const WindowOptions& options,
                      const std::function<WebKitWebView*()>& make_view) {
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window_, options.title.c_str());
  gtk_window_set_default_size(window_, options.width, options.height);
  set_icon(window_, identifier, options.icon);
  GdkGeometry limits{};
  limits.min_width = options.min_width;
  limits.min_height = options.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);

  view_ = make_view();
  g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
  gtk_widget_set_size_request(GTK_WIDGET(view_), options.min_width, options.min_height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void MainWindow::focus() {
  if (window_ == nullptr) return;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  // A window that is not yet realized has no native window, and presenting a hidden one would show
  // it.
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) || native == nullptr) return;
  // Presenting a minimised window would restore it; the hand-over only asks for the focus.
  if ((gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0) return;
  gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
}

int MainWindow::on_delete(GtkWidget*, GdkEvent*, void* self) {
  auto* window = static_cast<MainWindow*>(self);
  // Runs while the window still exists; GTK's default handler destroys it only after this returns.
  if (window->on_close_) window->on_close_();
  return FALSE;  // the exit is never held up
}

int MainWindow::on_key_press(GtkWidget*, GdkEventKey* key, void* self) {
  auto* window = static_cast<MainWindow*>(self);
  // Drops Caps Lock and Num Lock from the state, so the shortcuts work with either on.
  const guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
  // Shift is accepted because many layouts need it to type a plus. Other combinations are passed
  // on.
  if (modifiers != GDK_CONTROL_MASK && modifiers != (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return FALSE;
  switch (key->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      window->zoom_by(ZOOM_STEP);
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      window->zoom_by(1.0 / ZOOM_STEP);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      if (window->view_ != nullptr) webkit_web_view_set_zoom_level(window->view_, 1.0);
      return TRUE;
    default:
      return FALSE;
  }
}

void MainWindow::zoom_by(double factor) {
  if (view_ == nullptr) return;
  // From 1.0 one step gives 1.1 and the next 1.21; from 2.9 the product 3.19 is held at 3.0.
  // Zooming out uses the inverse factor, so it undoes a step in, apart from rounding and the
  // limits.
  const double level = std::clamp(webkit_web_view_get_zoom_level(view_) * factor, ZOOM_MIN, ZOOM_MAX);
  webkit_web_view_set_zoom_level(view_, level);
}

}  // namespace vault::platform::gtk
