// clipboard.hpp — the system clipboard as the vault uses it: put a text on it marked so that
// clipboard managers and histories leave it out, read its text back, empty it.
// Implementations are callable from any thread (they marshal to wherever the platform needs).
#pragma once

#include <string_view>

#include "core/app_error.hpp"
#include "core/secret_string.hpp"

namespace vault::platform {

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
