// file_dialogs.hpp — the system's native open and save dialogs. A call blocks the calling
// (worker) thread until the user answers; it never blocks the main loop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.hpp"

namespace vault::platform {

struct FileFilter {
  std::string name;                     // "Tarvokseal Backup"
  std::vector<std::string> extensions;  // without the dot: "tarvok-backup", "bin"
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen path, absent when cancelled; an error (code Io) for a path that cannot be used.
  [[nodiscard]] virtual core::Result<std::optional<std::filesystem::path>> save_file(
      const FileFilter& filter, std::string_view proposed_name) = 0;
  [[nodiscard]] virtual core::Result<std::optional<std::filesystem::path>> open_file(const FileFilter& filter) = 0;
};

}  // namespace vault::platform
