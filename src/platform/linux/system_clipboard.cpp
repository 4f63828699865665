#include "platform/linux/system_clipboard.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/main_thread.hpp"

namespace vault::platform::gtk {
namespace {

constexpr guint TEXT_INFO = 1;
constexpr guint HINT_INFO = 2;
constexpr const char* SELF_KEY = "vault-system-clipboard";

GtkClipboard* clipboard_selection() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

tl::unexpected<core::AppError> closing_failure() {
  return core::fail(core::ErrorCode::Clipboard, "The clipboard is not available while the program closes.");
}

core::SecretString take_gtk_text(gchar* text) {
  core::SecretString copy{std::string_view(text)};
  explicit_bzero(text, std::char_traits<char>::length(text));
  g_free(text);
  return copy;
}

}  // namespace

SystemClipboard::SystemClipboard() : owner_(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))) {
  g_object_set_data(owner_, SELF_KEY, this);
}

SystemClipboard::~SystemClipboard() {
  // Dropping the owner object makes GTK withdraw an offer that is still out.
  if (gdk_display_get_default() != nullptr && owns_clipboard()) gtk_clipboard_clear(clipboard_selection());
  g_object_set_data(owner_, SELF_KEY, nullptr);
  g_object_unref(owner_);
  offered_.wipe();
}

bool SystemClipboard::owns_clipboard() const { return gtk_clipboard_get_owner(clipboard_selection()) == owner_; }

core::Status SystemClipboard::set_text(std::string_view text) {
  core::Status status;
  if (!run_on_main([&] { status = set_on_main(text); })) return closing_failure();
  return status;
}

core::Result<core::SecretString> SystemClipboard::get_text() {
  if (on_main_thread()) return read_on_main();
  // The reply of another owner arrives through the main loop; the state outlives a wait that
  // shutdown releases.
  struct Read {
    std::optional<core::Result<core::SecretString>> result;
  };
  auto read = std::make_shared<Read>();
  bool finished = run_on_main_until_done([this, read](std::function<void()> done) {
    if (owns_clipboard()) {
      read->result = core::SecretString(offered_);
      done();
      return;
    }
    struct Pending {
      std::shared_ptr<Read> read;
      std::function<void()> done;
    };
    gtk_clipboard_request_text(
        clipboard_selection(),
        [](GtkClipboard*, const gchar* text, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          if (text == nullptr) {
            pending->read->result = clipboard_holds_no_text();
          } else {
            pending->read->result = core::SecretString(std::string_view(text));
          }
          pending->done();
        },
        new Pending{read, std::move(done)});
  });
  if (!finished || !read->result) return closing_failure();
  return std::move(*read->result);
}

void SystemClipboard::clear() {
  (void)run_on_main([this] { clear_on_main(); });
}

core::Status SystemClipboard::set_on_main(std::string_view text) {
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, TEXT_INFO);
  gtk_target_list_add(list, gdk_atom_intern_static_string(PASSWORD_HINT_MARK.data()), 0, HINT_INFO);
  int count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);
  // Replacing our own earlier offer may call `forget` for it (which wipes the old text), so the
  // new text is stored only afterwards; `assign` wipes whatever is left. The clipboard is never marked storable, so no
  // clipboard manager is handed the text when the program ends.
  const gboolean taken = gtk_clipboard_set_with_owner(
      clipboard_selection(), targets, static_cast<guint>(count),
      reinterpret_cast<GtkClipboardGetFunc>(&SystemClipboard::provide),
      reinterpret_cast<GtkClipboardClearFunc>(&SystemClipboard::forget), owner_);
  gtk_target_table_free(targets, count);
  // The text and its mark go out in one offer, so only the text can fail to be placed.
  if (!taken) {
    return unknown_clipboard_failure(TEXT_NOT_PLACED);
  }
  offered_.assign(text);
  return {};
}

core::Result<core::SecretString> SystemClipboard::read_on_main() {
  if (owns_clipboard()) return core::SecretString(offered_);
  // Inline on the main thread (the exit handler): GTK waits in a nested loop for the owner.
  gchar* text = gtk_clipboard_wait_for_text(clipboard_selection());
  if (text == nullptr) return clipboard_holds_no_text();
  return take_gtk_text(text);
}

void SystemClipboard::clear_on_main() {
  GtkClipboard* selection = clipboard_selection();
  if (!owns_clipboard()) {
    // Empty means no owner at all: take the selection with an empty offer, then let it go.
    static const GtkTargetEntry none[] = {{const_cast<gchar*>("UTF8_STRING"), 0, TEXT_INFO}};
    if (!gtk_clipboard_set_with_owner(selection, none, 1,
                                      reinterpret_cast<GtkClipboardGetFunc>(&SystemClipboard::provide),
                                      reinterpret_cast<GtkClipboardClearFunc>(&SystemClipboard::forget), owner_)) {
      return;
    }
    offered_.wipe();
  }
  gtk_clipboard_clear(selection);
  offered_.wipe();
}

void SystemClipboard::provide(void*, void* selection_data, unsigned info, void* owner) {
  auto* self = static_cast<SystemClipboard*>(g_object_get_data(G_OBJECT(owner), SELF_KEY));
  auto* selection = static_cast<GtkSelectionData*>(selection_data);
  if (self == nullptr) return;
  if (info == HINT_INFO) {
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(PASSWORD_HINT_VALUE.data()),
                           static_cast<gint>(PASSWORD_HINT_VALUE.size()));
    return;
  }
  gtk_selection_data_set_text(selection, self->offered_.data(), static_cast<gint>(self->offered_.size()));
}

void SystemClipboard::forget(void*, void* owner) {
  auto* self = static_cast<SystemClipboard*>(g_object_get_data(G_OBJECT(owner), SELF_KEY));
  if (self != nullptr) self->offered_.wipe();
}

}  // namespace vault::platform::gtk
