// native_file_dialogs.hpp — the system's open and save dialogs (GtkFileChooserNative, which uses
// the desktop portal where there is one). A call blocks its worker thread until the user answers
// while the main loop keeps running; never call it on the main thread. At shutdown a waiting
// call answers "cancelled".
#pragma once

#include <functional>

#include "platform/file_dialogs.hpp"

typedef struct _GtkWindow GtkWindow;

namespace vault::platform::gtk {

class NativeFileDialogs final : public FileDialogs {
 public:
  // `parent` gives the window the dialogs belong to (or null); read on the main thread.
  explicit NativeFileDialogs(std::function<GtkWindow*()> parent);

  [[nodiscard]] core::Result<std::optional<std::filesystem::path>> save_file(const FileFilter& filter,
                                                                            std::string_view proposed_name) override;
  [[nodiscard]] core::Result<std::optional<std::filesystem::path>> open_file(const FileFilter& filter) override;

 private:
  core::Result<std::optional<std::filesystem::path>> ask(bool saving, const FileFilter& filter,
                                                        std::string_view proposed_name);

  std::function<GtkWindow*()> parent_;
};

}  // namespace vault::platform::gtk
