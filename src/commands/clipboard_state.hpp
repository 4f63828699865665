// clipboard_state.hpp — the application's clipboard state: copying a secret to the system
// clipboard with automatic clearing, the one remembered copy (PendingClear) and the three
// operations on it. Each operation holds the state's mutex for its whole run, system clipboard
// calls included, and takes no other lock, so callers may hold the session lock around it
// (session, then clipboard) but never the reverse. Does not decide what is copied or for how long (the commands do).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/app_error.hpp"
#include "core/clock.hpp"
#include "core/guarded.hpp"
#include "core/secret_string.hpp"
#include "platform/clipboard.hpp"

namespace vault::commands {

using MonotonicInstant = core::Clock::MonotonicTime;

// The text this program put on the clipboard last and when it is due to be cleared.
struct PendingClear {
  core::SecretString value;  // wipes itself whenever it is dropped
  MonotonicInstant clear_at;
};

struct ClipboardState {
  std::optional<PendingClear> pending;
};

using GuardedClipboardState = core::Guarded<ClipboardState>;

// What the operations reach outside the state: the system clipboard and the source of the
// monotonic readings (the system clock in the program; a manual one in tests).
struct ClipboardAccess {
  platform::Clipboard& system;
  const core::Clock& time;
};

// Puts `text` on the clipboard (with its exclusion marks) and remembers it for clearing
// `seconds` from now. A failed copy leaves the earlier pending clear in place, since its text
// may still be on the clipboard, and never leaves the new text there: if the platform left it
// behind after failing, the clipboard is emptied. Fails with code Clipboard.
[[nodiscard]] core::Status copy_with_auto_clear(GuardedClipboardState& clipboard, ClipboardAccess access,
                                                std::string_view text, std::uint64_t seconds);

// When the pending clear is due (a reading equal to clear_at counts), empties the clipboard if
// it still holds exactly that text, and forgets the value either way.
void clipboard_tick(GuardedClipboardState& clipboard, ClipboardAccess access);

// Forgets the pending clear at once and empties the clipboard if it still holds exactly that
// text; with nothing pending the clipboard is not touched.
void clear_clipboard_now(GuardedClipboardState& clipboard, platform::Clipboard& system);

}  // namespace vault::commands
