// scripted_file_dialogs.hpp — open and save dialogs that answer what a test scripted in
// advance: each scripted answer serves the next dialog of its kind once; an unscripted dialog
// is cancelled. Thread-safe (one mutex). Shows nothing and never blocks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "core/app_error.hpp"
#include "platform/file_dialogs.hpp"

namespace vault::platform::fake {

using DialogAnswer = core::Result<std::optional<std::filesystem::path>>;

class ScriptedFileDialogs final : public FileDialogs {
 public:
  [[nodiscard]] DialogAnswer save_file(const FileFilter& filter, std::string_view proposed_name) override;
  [[nodiscard]] DialogAnswer open_file(const FileFilter& filter) override;

  // The answer of the next save (or open) dialog; std::nullopt inside means cancelled.
  void answer_next_save(DialogAnswer answer);
  void answer_next_open(DialogAnswer answer);

  [[nodiscard]] std::size_t save_calls() const;
  [[nodiscard]] std::size_t open_calls() const;
  // What the last save dialog proposed, and the filter of the last dialog of either kind.
  [[nodiscard]] std::string last_proposed_name() const;
  [[nodiscard]] std::optional<FileFilter> last_filter() const;

 private:
  mutable std::mutex mutex_;
  std::optional<DialogAnswer> next_save_;
  std::optional<DialogAnswer> next_open_;
  std::size_t save_calls_ = 0;
  std::size_t open_calls_ = 0;
  std::string last_proposed_name_;
  std::optional<FileFilter> last_filter_;
};

}  // namespace vault::platform::fake
