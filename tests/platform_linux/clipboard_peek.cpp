// clipboard_peek — prints what another program sees on the CLIPBOARD selection: its text and
// the password-manager hint, one "name=value" line each ("<none>" when absent). Test helper.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

std::string contents(GtkClipboard* clipboard, const char* target) {
  GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern(target, FALSE));
  if (data == nullptr) return "<none>";
  gint length = 0;
  const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
  std::string text(reinterpret_cast<const char*>(bytes), length > 0 ? static_cast<std::size_t>(length) : 0);
  gtk_selection_data_free(data);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) return 2;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  std::printf("text=%s\n", text != nullptr ? text : "<none>");
  g_free(text);
  std::printf("hint=%s\n", contents(clipboard, "x-kde-passwordManagerHint").c_str());
  gchar* primary = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY));
  std::printf("primary=%s\n", primary != nullptr ? primary : "<none>");
  g_free(primary);
  return 0;
}
