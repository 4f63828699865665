#include "commands/session_commands.hpp"

#include <chrono>
#include <mutex>
#include <utility>

#include "commands/key_derivation.hpp"
#include "commands/session_access.hpp"
#include "core/unicode.hpp"
#include "core/vault_store.hpp"

namespace vault::commands {

namespace {

core::Payload new_payload() {
  core::Payload payload;
  payload.v = core::PAYLOAD_VERSION;
  payload.settings = core::default_settings();
  return payload;
}

// Create and its re-check under the session lock answer alike.
tl::unexpected<core::AppError> vault_already_exists() {
  return core::fail(core::ErrorCode::VaultExists, "A vault already exists.");
}

}  // namespace

void encode_vault_status(const VaultStatus& status, core::JsonWriter& writer) {
  writer.start_object();
  writer.member_bool("exists", status.exists);
  writer.member_bool("unlocked", status.unlocked);
  writer.end_object();
}

VaultStatus vault_status(AppState& state) {
  VaultStatus status;
  status.exists = core::vault_exists(state.data_dir);
  std::lock_guard lock(state.session.mutex);
  status.unlocked = state.session.value.has_value() && core::is_session_valid(*state.session.value);
  return status;
}

core::Status create_vault(AppState& state, AppHandle& app, const core::SecretString& password) {
  if (core::char_count(password.view()) < MIN_MASTER_PASSWORD_CHARS) {
    return core::fail(core::ErrorCode::Invalid, core::short_master_password_message("Master password"));
  }
  if (core::vault_exists(state.data_dir)) return vault_already_exists();
  const core::Salt salt = new_salt();
  const core::KdfParams costs = state.new_key_costs;
  auto key = derive_key_blocking(app.pools(), password, salt, costs);
  if (!key) return tl::unexpected(std::move(key.error()));
  core::Payload payload = new_payload();

  std::lock_guard lock(state.session.mutex);
  // A vault created or restored while the key was derived must not be overwritten; every
  // other writer of vault.bin holds this lock too, so the test and the write are one step.
  if (core::vault_exists(state.data_dir)) return vault_already_exists();
  auto saved = core::save_vault(state.data_dir, payload, *key, salt, costs, state.files);
  if (!saved) return tl::unexpected(std::move(saved.error()));
  core::install_session(state.session.value,
                        core::start_session(std::move(payload), std::move(*key), salt, costs, state.clock));
  return core::replaced_status(std::move(*saved));
}

core::Status unlock(AppState& state, AppHandle& app, const core::SecretString& password) {
  // Reading answers NoVault when there is no file.
  auto bytes = core::read_vault_file(state.data_dir, state.files);
  if (!bytes) return tl::unexpected(std::move(bytes.error()));
  auto opened = open_with_password(app.pools(), *bytes, password, "Invalid vault file size.");
  if (!opened) return tl::unexpected(std::move(opened.error()));
  const core::VaultHeader& header = opened->vault.header;

  std::lock_guard lock(state.session.mutex);
  // The file may have been saved or re-keyed while the key was derived; the new session must
  // hold what is on disk now, or its next save would put back an older vault.
  auto current = core::read_vault_file(state.data_dir, state.files);
  if (!current) return tl::unexpected(std::move(current.error()));
  core::Payload payload = std::move(opened->vault.payload);
  if (*current != *bytes) {
    auto reopened = core::open_vault(*current, opened->key);
    if (!reopened) return tl::unexpected(std::move(reopened.error()));
    if (reopened->header.salt != header.salt || reopened->header.kdf != header.kdf) return tl::unexpected(core::wrong_password_error());
    payload = std::move(reopened->payload);
  }
  core::install_session(state.session.value, core::start_session(std::move(payload), std::move(opened->key), header.salt,
                                                                 header.kdf, state.clock));
  return {};
}

void lock(AppState& state, AppHandle& app) {
  expire_session_now(state, app, std::unique_lock(state.session.mutex), OwnClipboardCopy::Clear);
}

core::Status change_password(AppState& state, AppHandle& app, const core::SecretString& current,
                             const core::SecretString& next) {
  if (core::char_count(next.view()) < MIN_MASTER_PASSWORD_CHARS) {
    return core::fail(core::ErrorCode::Invalid, core::short_master_password_message("New master password"));
  }
  core::VaultKey snapshot_key;
  core::Salt snapshot_salt{};
  core::KdfParams snapshot_kdf;
  {
    auto session = require_unlocked(state, app);
    if (!session) return tl::unexpected(std::move(session.error()));
    snapshot_key = (*session)->vault_key.clone();
    snapshot_salt = (*session)->salt;
    snapshot_kdf = (*session)->kdf;
  }

  auto checked = derive_key_blocking(app.pools(), current, snapshot_salt, snapshot_kdf);
  if (!checked) return tl::unexpected(std::move(checked.error()));
  if (!checked->equals(snapshot_key)) return tl::unexpected(core::wrong_password_error());
  const core::Salt salt = new_salt();
  const core::KdfParams costs = state.new_key_costs;
  auto fresh = derive_key_blocking(app.pools(), next, salt, costs);
  if (!fresh) return tl::unexpected(std::move(fresh.error()));

  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  core::Session& live = **session;
  // Re-key only the vault that "current" was checked against: a session locked and opened
  // again, or re-keyed by another change meanwhile, is not this one.
  if (!live.vault_key.equals(snapshot_key) || live.salt != snapshot_salt || live.kdf != snapshot_kdf) {
    return vault_is_locked();
  }
  // The session's payload as it is now (with every change saved meanwhile), sealed under the
  // new key in the same hold that installs it, so no save under the old key can follow.
  auto saved = core::save_vault(state.data_dir, live.payload, *fresh, salt, costs, state.files);
  if (!saved) return tl::unexpected(std::move(saved.error()));
  // From the rename on, the file needs the new password: so does the session.
  live.vault_key = std::move(*fresh);
  live.salt = salt;
  live.kdf = costs;
  core::touch_session(live);
  return core::replaced_status(std::move(*saved));
}

core::Status activity(AppState& state, AppHandle& app) {
  const auto now = state.system_time->monotonic_now();
  // last_activity -> session.
  std::unique_lock activity_lock(state.last_activity.mutex);
  auto& last = state.last_activity.value;
  if (last) {
    const auto elapsed = now > *last ? now - *last : core::Clock::MonotonicTime::duration::zero();
    if (std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() < ACTIVITY_THROTTLE_SECONDS) return {};
  }
  last = now;
  std::unique_lock session_lock(state.session.mutex);
  auto& slot = state.session.value;
  if (!slot) return {};
  if (core::is_session_valid(*slot)) {
    core::touch_session(*slot);
    return {};
  }
  // The event goes out with no lock held, this one included.
  activity_lock.unlock();
  expire_session_now(state, app, std::move(session_lock), OwnClipboardCopy::Keep);
  return vault_is_locked();
}

}  // namespace vault::commands
