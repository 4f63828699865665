// clipboard_peek — another program on the CLIPBOARD selection, for the tests. Without
// arguments it prints what other programs see there: its text and the password-manager hint,
// one "name=value" line each ("<none>" when absent). With `--own TEXT SECONDS` it copies TEXT
// as an ordinary GTK program does (all the usual text targets), prints "owned" once it holds
// the selection, and serves it for SECONDS.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "selection_reader.hpp"

using vault::platform::gtk::test::read_selection_target;
using vault::platform::gtk::test::read_selection_text;

namespace {

int own(GtkClipboard* clipboard, const char* text, unsigned seconds) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  gtk_clipboard_set_text(clipboard, text, -1);
  g_timeout_add_seconds(seconds, [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  }, loop);
  std::printf("owned\n");
  std::fflush(stdout);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (argc == 4 && std::strcmp(argv[1], "--own") == 0) {
    return own(clipboard, argv[2], static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
  }
  std::printf("text=%s\n", read_selection_text(clipboard).c_str());
  std::printf("hint=%s\n", read_selection_target(clipboard, "x-kde-passwordManagerHint").c_str());
  std::printf("primary=%s\n", read_selection_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY)).c_str());
  return 0;
}
