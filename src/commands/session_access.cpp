#include "commands/session_access.hpp"

#include <cassert>

#include "commands/clipboard_state.hpp"

namespace vault::commands {

void end_session_now(AppState& state, AppHandle& app, std::unique_lock<std::mutex> session_lock,
                     OwnClipboardCopy clipboard) {
  assert(session_lock.owns_lock() && session_lock.mutex() == &state.session.mutex);
  core::wipe_session_slot(state.session.value);
  // Once the slot is empty no command can copy from this session, so the clear comes after
  // every copy that could land and needs no session lock.
  session_lock.unlock();
  if (clipboard == OwnClipboardCopy::Clear) commands::clear_clipboard_now(state.clipboard, app.clipboard());
}

void expire_session_now(AppState& state, AppHandle& app, std::unique_lock<std::mutex> session_lock,
                        OwnClipboardCopy clipboard) {
  end_session_now(state, app, std::move(session_lock), clipboard);
  // No lock is held: the page's handler may call straight back in.
  app.emit_event(core::LOCKED_EVENT, "null");
}

core::Result<UnlockedSession> require_unlocked(AppState& state, AppHandle& app) {
  return require_unlocked(state, app, std::unique_lock(state.session.mutex));
}

core::Result<UnlockedSession> require_unlocked(AppState& state, AppHandle& app,
                                               std::unique_lock<std::mutex> session_lock) {
  assert(session_lock.owns_lock() && session_lock.mutex() == &state.session.mutex);
  auto& slot = state.session.value;
  if (!slot) return vault_is_locked();
  if (core::is_session_valid(*slot)) return UnlockedSession(std::move(session_lock), *slot);
  expire_session_now(state, app, std::move(session_lock), OwnClipboardCopy::Keep);
  return vault_is_locked();
}

void lock_if_idle(AppState& state, AppHandle& app) {
  std::unique_lock session_lock(state.session.mutex);
  const auto& slot = state.session.value;
  if (!slot || core::is_session_valid(*slot)) return;
  expire_session_now(state, app, std::move(session_lock), OwnClipboardCopy::Clear);
}

tl::unexpected<core::AppError> vault_is_locked() { return core::fail(core::ErrorCode::Locked, "Vault is locked."); }

}  // namespace vault::commands
