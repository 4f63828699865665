#include "commands/clipboard_state.hpp"

#include <chrono>
#include <limits>
#include <utility>

namespace vault::commands {

namespace {

// now + seconds, held at the clock's last instant instead of overflowing.
MonotonicInstant add_seconds(MonotonicInstant now, std::uint64_t seconds) {
  using Duration = MonotonicInstant::duration;
  const auto room = MonotonicInstant::max() - now;
  const auto room_seconds = std::chrono::duration_cast<std::chrono::seconds>(room).count();
  if (room_seconds < 0 || seconds >= static_cast<std::uint64_t>(room_seconds)) return MonotonicInstant::max();
  return now + std::chrono::duration_cast<Duration>(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
}

bool clipboard_holds(platform::Clipboard& system, std::string_view text) {
  auto current = system.get_text();
  return current.has_value() && current->view() == text;
}

}  // namespace

core::Status copy_with_auto_clear(GuardedClipboardState& clipboard, ClipboardAccess access, std::string_view text,
                                  std::uint64_t seconds) {
  std::lock_guard lock(clipboard.mutex);
  auto placed = access.system.set_text(text);
  if (!placed) {
    // An unmarked secret must not linger where clipboard managers keep it.
    if (clipboard_holds(access.system, text)) access.system.clear();
    return tl::unexpected(std::move(placed.error()));
  }
  // The older text is no longer on the clipboard (ours replaced it), so its clear is dropped
  // only now; the old value wipes itself as it is replaced.
  clipboard.value.pending = PendingClear{core::SecretString(text), add_seconds(access.time.monotonic_now(), seconds)};
  return {};
}

void clipboard_tick(GuardedClipboardState& clipboard, ClipboardAccess access) {
  std::lock_guard lock(clipboard.mutex);
  auto& pending = clipboard.value.pending;
  if (!pending) return;
  if (access.time.monotonic_now() < pending->clear_at) return;
  if (clipboard_holds(access.system, pending->value.view())) access.system.clear();
  pending.reset();
}

void clear_clipboard_now(GuardedClipboardState& clipboard, platform::Clipboard& system) {
  std::lock_guard lock(clipboard.mutex);
  std::optional<PendingClear> taken = std::exchange(clipboard.value.pending, std::nullopt);
  if (!taken) return;
  if (clipboard_holds(system, taken->value.view())) system.clear();
}

}  // namespace vault::commands
