// session_access.hpp — the open session reached under its lock, and the one step that ends a
// session: wiped under the session lock, this program's own copy cleared from the clipboard
// where the caller asks for it, then "vault://locked" sent once no lock is held. Any thread.
// Does not move the idle deadlines and never decides when a session is idle (is_session_valid).
#pragma once

#include <mutex>
#include <utility>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "core/app_error.hpp"
#include "core/session.hpp"

namespace vault::commands {

// The open session together with the session lock; both last as long as this does.
class UnlockedSession {
 public:
  UnlockedSession(std::unique_lock<std::mutex> lock, core::Session& session) noexcept
      : lock_(std::move(lock)), session_(&session) {}

  [[nodiscard]] core::Session& operator*() const noexcept { return *session_; }
  [[nodiscard]] core::Session* operator->() const noexcept { return session_; }

 private:
  std::unique_lock<std::mutex> lock_;
  core::Session* session_;
};

// Whether ending a session also clears what this program put on the clipboard.
enum class OwnClipboardCopy { Keep, Clear };

// Wipes the session in the slot (an empty slot stays empty), releases `session_lock` (the
// session lock, held on entry), then clears the own copy when asked (clipboard lock alone).
// Sends nothing: the program's exit ends its session this way, with no page left to tell.
void end_session_now(AppState& state, AppHandle& app, std::unique_lock<std::mutex> session_lock,
                     OwnClipboardCopy clipboard);

// end_session_now, then sends "vault://locked" with a null payload, with no lock held. Always
// sends the event.
void expire_session_now(AppState& state, AppHandle& app, std::unique_lock<std::mutex> session_lock,
                        OwnClipboardCopy clipboard);

// Takes the session lock: the open session with the lock held, or Locked "Vault is locked.".
// A session past its idle deadlines is ended by expire_session_now (the clipboard kept as it
// is) and answered Locked; an empty slot sends nothing.
[[nodiscard]] core::Result<UnlockedSession> require_unlocked(AppState& state, AppHandle& app);
// The same with the session lock already held by `session_lock`, so that what the caller did
// under it and what follows are one hold.
[[nodiscard]] core::Result<UnlockedSession> require_unlocked(AppState& state, AppHandle& app,
                                                             std::unique_lock<std::mutex> session_lock);

// The ticker's auto-lock check: a session past its idle deadlines is ended as lock ends one
// (the own clipboard copy cleared); no session, or one still valid, is left alone.
void lock_if_idle(AppState& state, AppHandle& app);

// Locked "Vault is locked.": every command's answer when there is no open session.
[[nodiscard]] tl::unexpected<core::AppError> vault_is_locked();

}  // namespace vault::commands
