/*
 * Shows a native file chooser on the main thread for a worker that waits for the result. The
 * closure in ask builds the dialog, on_response stores the outcome in a shared Answer and calls
 * `done`, and the worker then reads it. An empty optional means cancelled; an error means a file
 * without a local path or a call from the main thread.
 */
#include "platform/linux/native_file_dialogs.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/linux/main_thread.hpp"

namespace vault::platform::gtk {
namespace {

// The outer optional is unset until the user responds; the inner one is empty when they cancel.
struct Answer {
  std::optional<core::Result<std::optional<std::filesystem::path>>> result;
};

// Belongs to the "response" handler, which deletes it, so that handler must run only once per
// dialog.
struct OpenDialog {
  GtkFileChooserNative* dialog;
  std::shared_ptr<Answer> answer;
  std::function<void()> done;
};

core::Result<std::optional<std::filesystem::path>> chosen_path(GtkFileChooser* chooser) {
  GFile* file = gtk_file_chooser_get_file(chooser);
  if (file == nullptr) return std::optional<std::filesystem::path>{};
  gchar* local = g_file_get_path(file);
  g_object_unref(file);
  // A chosen location may have no local path, for instance on a remote share; that is an error,
  // not a cancel.
  if (local == nullptr) return core::fail(core::ErrorCode::Io, "URL is not a valid path");
  std::filesystem::path path(local);
  g_free(local);
  return std::optional<std::filesystem::path>(std::move(path));
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<OpenDialog> open(static_cast<OpenDialog*>(data));
  if (response == GTK_RESPONSE_ACCEPT) {
    open->answer->result = chosen_path(GTK_FILE_CHOOSER(dialog));
  } else {
    open->answer->result = std::optional<std::filesystem::path>{};
  }
  gtk_native_dialog_destroy(dialog);
  // Destroying a native dialog does not give up the reference from its creation; this does.
  g_object_unref(open->dialog);
  // Comes after the result is stored: `done` wakes the worker, which reads the answer without a
  // lock of its own.
  open->done();
}

}  // namespace

NativeFileDialogs::NativeFileDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

core::Result<std::optional<std::filesystem::path>> NativeFileDialogs::save_file(const FileFilter& filter,
                                                                               std::string_view proposed_name) {
  return ask(true, filter, proposed_name);
}

core::Result<std::optional<std::filesystem::path>> NativeFileDialogs::open_file(const FileFilter& filter) {
  return ask(false, filter, {});
}

core::Result<std::optional<std::filesystem::path>> NativeFileDialogs::ask(bool saving, const FileFilter& filter,
                                                                         std::string_view proposed_name) {
  if (on_main_thread()) {
    return core::fail(core::ErrorCode::Io, "A file dialog cannot wait on the main thread.");
  }
  auto answer = std::make_shared<Answer>();
  // `filter` and `proposed_name` are read only inside `start`, which runs while this call waits.
  const bool answered = run_on_main_until_done([&, answer](std::function<void()> done) {
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        saving ? "Save Backup" : "Open Backup", parent,
        saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileFilter* file_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(file_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      // Extensions come without a dot: "json" becomes "*.json".
      gtk_file_filter_add_pattern(file_filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), file_filter);  // takes the floating ref
    if (saving) {
      gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
      // A string_view need not end in a NUL, which GTK's C string does, hence the copy.
      const std::string name(proposed_name);
      if (!name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // The response arrives after this closure has returned, perhaps after shutdown has released
    // the worker. So it gets a shared answer and its own `done`, and no reference to the worker's
    // stack.
    auto* open = new OpenDialog{dialog, answer, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), open);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  // Released by shutdown: the program is closing, which answers as a cancelled dialog.
  if (!answered || !answer->result) return std::optional<std::filesystem::path>{};
  return std::move(*answer->result);
}

}  // namespace vault::platform::gtk
