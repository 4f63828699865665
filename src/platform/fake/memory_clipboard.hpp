// memory_clipboard.hpp — an in-memory system clipboard for tests and the headless host: it
// records the text placed and its exclusion marks, lets a test play the user copying something
// else, and fails on demand. Thread-safe (one mutex); it never blocks.
// It does not talk to any real clipboard.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/secret_string.hpp"
#include "platform/clipboard.hpp"

namespace vault::platform::fake {

inline constexpr std::string_view CLIPBOARD_HELD_MESSAGE =
    "The native clipboard is not accessible due to being held by another party.";
inline constexpr std::string_view MARK_NOT_PLACED = "Failed to exclude data from clipboard history";

using ClipboardMark = std::pair<std::string, std::string>;  // format name, value

struct ClipboardContent {
  core::SecretString text;
  std::vector<ClipboardMark> marks;
};

enum class ClipboardFault {
  None,
  Held,              // another program holds it: nothing changes
  TextNotPlaced,     // emptied, then the text could not be placed
  MarkNotPlaced,     // the text was placed, its mark was not; the text is taken off again
  MarkNotPlacedLeak, // as MarkNotPlaced, but the text is left behind (a careless platform layer)
};

class MemoryClipboard final : public Clipboard {
 public:
  [[nodiscard]] core::Status set_text(std::string_view text) override;
  [[nodiscard]] core::Result<core::SecretString> get_text() override;
  void clear() override;

  // Every later set_text fails this way until it is set back to None.
  void set_fault(ClipboardFault fault);
  // While set, get_text fails (the clipboard cannot be read).
  void set_read_failure(bool failing);

  // The user copies text from elsewhere: no marks.
  void user_copies(std::string_view text);
  // The user copies something that is not text (an image).
  void user_copies_non_text();

  // The text on the clipboard and its marks; absent when it holds no text.
  [[nodiscard]] std::optional<ClipboardContent> content() const;
  [[nodiscard]] std::size_t set_calls() const;
  [[nodiscard]] std::size_t clear_calls() const;

 private:
  mutable std::mutex mutex_;
  std::optional<ClipboardContent> content_;
  ClipboardFault fault_ = ClipboardFault::None;
  bool read_failure_ = false;
  std::size_t set_calls_ = 0;
  std::size_t clear_calls_ = 0;
};

}  // namespace vault::platform::fake
