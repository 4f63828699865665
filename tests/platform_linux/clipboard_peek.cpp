// clipboard_peek — prints what another program sees on the CLIPBOARD selection: its text and
// the password-manager hint, one "name=value" line each ("<none>" when absent). Test helper.
#include <cstdio>

#include "selection_reader.hpp"

using vault::platform::gtk::test::read_selection_target;
using vault::platform::gtk::test::read_selection_text;

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  std::printf("text=%s\n", read_selection_text(clipboard).c_str());
  std::printf("hint=%s\n", read_selection_target(clipboard, "x-kde-passwordManagerHint").c_str());
  std::printf("primary=%s\n", read_selection_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY)).c_str());
  return 0;
}
