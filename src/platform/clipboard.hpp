// clipboard.hpp — the system clipboard as the vault uses it: put a text on it marked so that
// clipboard managers and histories leave it out, read its text back, empty it; and the mark
// and the failures every implementation words alike.
// Implementations are callable from any thread (they marshal to wherever the platform needs).
#pragma once

#include <string>
#include <string_view>

#include "core/app_error.hpp"
#include "core/secret_string.hpp"

namespace vault::platform {

// The exclusion mark a text goes out with: password managers' hint that clipboard managers
// and histories take as "keep out of history".
inline constexpr std::string_view PASSWORD_HINT_MARK = "x-kde-passwordManagerHint";
inline constexpr std::string_view PASSWORD_HINT_VALUE = "secret";

// The description of a text the clipboard did not take.
inline constexpr std::string_view TEXT_NOT_PLACED = "Could not place the specified text to the clipboard";

// Clipboard "Unknown error while interacting with the clipboard: <description>".
[[nodiscard]] inline tl::unexpected<core::AppError> unknown_clipboard_failure(std::string_view description) {
  return core::fail(core::ErrorCode::Clipboard,
                    "Unknown error while interacting with the clipboard: " + std::string(description));
}

// Clipboard "The clipboard holds no text.": a read that found nothing to take.
[[nodiscard]] inline tl::unexpected<core::AppError> clipboard_holds_no_text() {
  return core::fail(core::ErrorCode::Clipboard, "The clipboard holds no text.");
}

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // Places `text` with the platform's exclusion marks. Fails with code Clipboard and the
  // message the user sees. A text that could not be marked is not left on the clipboard.
  [[nodiscard]] virtual core::Status set_text(std::string_view text) = 0;
  // The clipboard's text; fails when it holds no text or cannot be read (callers only learn
  // that it does not hold what they look for).
  [[nodiscard]] virtual core::Result<core::SecretString> get_text() = 0;
  // Empties the clipboard; failures are ignored by every caller.
  virtual void clear() = 0;
};

}  // namespace vault::platform
