/*
 * Plays the file dialogs from two one-place slots, one for saving and one for opening. A test
 * fills a slot, the next dialog of that kind empties it through take_answer, and what the dialog
 * was asked for is recorded for later inspection.
 */
#include "platform/fake/scripted_file_dialogs.hpp"

#include <utility>

namespace vault::platform::fake {

namespace {
// Callers must hold the mutex, since the slot is a member they share.
DialogAnswer take_answer(std::optional<DialogAnswer>& slot) {
  // A successful result around an empty path means cancelled, not failed.
  if (!slot) return std::optional<std::filesystem::path>();
  DialogAnswer answer = std::move(*slot);
  // Moving out leaves the optional engaged, so without the reset the next dialog would get a
  // moved-from answer.
  slot.reset();
  return answer;
}
}  // namespace

DialogAnswer ScriptedFileDialogs::save_file(const FileFilter& filter, std::string_view proposed_name) {
  std::lock_guard lock(mutex_);
  ++save_calls_;
  last_filter_ = filter;
  last_proposed_name_ = std::string(proposed_name);
  return take_answer(next_save_);
}

DialogAnswer ScriptedFileDialogs::open_file(const FileFilter& filter) {
  std::lock_guard lock(mutex_);
  ++open_calls_;
  last_filter_ = filter;
  return take_answer(next_open_);
}

void ScriptedFileDialogs::answer_next_save(DialogAnswer answer) {
  std::lock_guard lock(mutex_);
  // There is no queue: a second answer set before the dialog opens replaces the first.
  next_save_ = std::move(answer);
}

void ScriptedFileDialogs::answer_next_open(DialogAnswer answer) {
  std::lock_guard lock(mutex_);
  next_open_ = std::move(answer);
}

std::size_t ScriptedFileDialogs::save_calls() const {
  std::lock_guard lock(mutex_);
  return save_calls_;
}

std::size_t ScriptedFileDialogs::open_calls() const {
  std::lock_guard lock(mutex_);
  return open_calls_;
}

std::string ScriptedFileDialogs::last_proposed_name() const {
  std::lock_guard lock(mutex_);
  return last_proposed_name_;
}

std::optional<FileFilter> ScriptedFileDialogs::last_filter() const {
  std::lock_guard lock(mutex_);
  return last_filter_;
}

}  // namespace vault::platform::fake
