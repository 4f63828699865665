// selection_reader.hpp — reads a selection the way another program would, through the X
// server: one target's bytes, or the text; "<none>" when the owner offers nothing. Main thread.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace vault::platform::gtk::test {

inline std::string read_selection_target(GtkClipboard* selection, const char* target) {
  GtkSelectionData* data = gtk_clipboard_wait_for_contents(selection, gdk_atom_intern(target, FALSE));
  if (data == nullptr) return "<none>";
  gint length = 0;
  const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
  std::string text(reinterpret_cast<const char*>(bytes), length > 0 ? static_cast<std::size_t>(length) : 0);
  gtk_selection_data_free(data);
  return text;
}

inline std::string read_selection_text(GtkClipboard* selection) {
  gchar* text = gtk_clipboard_wait_for_text(selection);
  if (text == nullptr) return "<none>";
  std::string copy(text);
  g_free(text);
  return copy;
}

}  // namespace vault::platform::gtk::test
