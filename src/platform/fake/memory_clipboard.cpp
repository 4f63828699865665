/*
 * Keeps one optional content value as the whole clipboard state, where absent means there is no
 * text. set_text, clear and the user_ methods replace or empty it, and get_text and content read
 * it. The scripted faults steer set_text and get_text only, and every method takes the same mutex.
 */
#include "platform/fake/memory_clipboard.hpp"

namespace vault::platform::fake {

core::Status MemoryClipboard::set_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  // Counted before the fault is looked at, so failed attempts show up in set_calls too.
  ++set_calls_;
  switch (fault_) {
    case ClipboardFault::Held:
      // Returns without touching content_, so the earlier text and marks survive.
      return core::fail(core::ErrorCode::Clipboard, std::string(CLIPBOARD_HELD_MESSAGE));
    case ClipboardFault::TextNotPlaced:
      content_.reset();
      return unknown_clipboard_failure(TEXT_NOT_PLACED);
    case ClipboardFault::MarkNotPlaced:
      content_.reset();
      return unknown_clipboard_failure(MARK_NOT_PLACED);
    // The one failing case that leaves the new text readable, with an empty mark list.
    case ClipboardFault::MarkNotPlacedLeak:
      content_ = ClipboardContent{core::SecretString(text), {}};
      return unknown_clipboard_failure(MARK_NOT_PLACED);
    case ClipboardFault::None:
      break;
  }
  content_ = ClipboardContent{core::SecretString(text),
                              {ClipboardMark{std::string(PASSWORD_HINT_MARK), std::string(PASSWORD_HINT_VALUE)}}};
  return {};
}

core::Result<core::SecretString> MemoryClipboard::get_text() {
  std::lock_guard lock(mutex_);
  // Checked before the content, so an unreadable clipboard reports being held even when it is
  // empty.
  if (read_failure_) return core::fail(core::ErrorCode::Clipboard, std::string(CLIPBOARD_HELD_MESSAGE));
  if (!content_) return clipboard_holds_no_text();
  return content_->text;
}

void MemoryClipboard::clear() {
  std::lock_guard lock(mutex_);
  // Counts calls, not changes: clearing an empty clipboard still adds one.
  ++clear_calls_;
  content_.reset();
}

void MemoryClipboard::set_fault(ClipboardFault fault) {
  std::lock_guard lock(mutex_);
  fault_ = fault;
}

void MemoryClipboard::set_read_failure(bool failing) {
  std::lock_guard lock(mutex_);
  read_failure_ = failing;
}

void MemoryClipboard::user_copies(std::string_view text) {
  std::lock_guard lock(mutex_);
  content_ = ClipboardContent{core::SecretString(text), {}};
}

// Leaves the same state as clear, so get_text reports no text, but clear_calls does not move.
void MemoryClipboard::user_copies_non_text() {
  std::lock_guard lock(mutex_);
  content_.reset();
}

std::optional<ClipboardContent> MemoryClipboard::content() const {
  std::lock_guard lock(mutex_);
  return content_;
}

std::size_t MemoryClipboard::set_calls() const {
  std::lock_guard lock(mutex_);
  return set_calls_;
}

std::size_t MemoryClipboard::clear_calls() const {
  std::lock_guard lock(mutex_);
  return clear_calls_;
}

}  // namespace vault::platform::fake
