#include "commands/backup_commands.hpp"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <utility>

#include <sys/stat.h>

#include "commands/key_derivation.hpp"
#include "commands/session_access.hpp"
#include "commands/vault_edit.hpp"
#include "core/atomic_file.hpp"
#include "core/json.hpp"
#include "core/session.hpp"
#include "core/unicode.hpp"
#include "core/vault_format.hpp"
#include "core/vault_store.hpp"
#include "tools/backup.hpp"

namespace vault::commands {

namespace {

// A path's last component as UTF-8, each ill-formed sequence becoming U+FFFD.
std::optional<std::string> shown_file_name(const std::filesystem::path& path) {
  const std::string raw = path.filename().native();
  if (raw.empty()) return std::nullopt;
  return core::repaired_utf8(raw);
}

// A replace that left the chosen path as it was (every stage before the folder's flush).
core::AppError backup_write_error(const core::ReplaceFailure& failure) {
  if (failure.stage == core::ReplaceStage::Rename) {
    return core::AppError{core::ErrorCode::Io, "Failed to persist backup file: " + core::os_error_text(failure.os_error)};
  }
  return core::io_error(failure.os_error);
}

constexpr core::BoundedReadTexts BACKUP_FILE_TEXTS{"Backup file exceeds maximum allowed limit.",
                                                   "Backup file is not a regular file."};

struct VaultSnapshot {
  crypto::SecretBytes bytes;
  std::uint64_t item_count = 0;
};

}  // namespace

platform::FileFilter backup_file_filter() {
  return platform::FileFilter{std::string(BACKUP_FILTER_NAME), {"tarvok-backup", "bin"}};
}

JsonReply encode_export_result(bool saved) { return json_object_reply("saved", saved); }

JsonReply encode_backup_choice(const std::optional<std::string>& file_name) {
  return file_name ? json_object_reply("fileName", std::string_view(*file_name)) : json_null_reply();
}

JsonReply encode_import_result(std::uint64_t items) { return json_object_reply("items", items); }

core::Result<JsonReply> export_backup(AppState& state, AppHandle& app) {
  {
    auto session = require_unlocked(state, app);
    if (!session) return tl::unexpected(std::move(session.error()));
  }
  // No lock is held while the user answers the dialog.
  auto chosen = app.dialogs().save_file(backup_file_filter(), PROPOSED_BACKUP_NAME);
  if (!chosen) return tl::unexpected(std::move(chosen.error()));
  if (!*chosen) return encode_export_result(false);
  const std::filesystem::path path = std::move(**chosen);
  auto now = wall_clock_ms(state);
  if (!now) return tl::unexpected(std::move(now.error()));
  // A root ("/") has no folder to hold a file, however parent_path() reads it.
  if (!path.has_relative_path() || path.parent_path().empty()) {
    return core::fail(core::ErrorCode::Io, "Invalid destination directory.");
  }

  // The vault's bytes and its item count in one hold, so the manifest describes the vault it
  // carries even when a save runs meanwhile.
  VaultSnapshot snapshot;
  {
    auto session = require_unlocked(state, app);
    if (!session) return tl::unexpected(std::move(session.error()));
    auto bytes = core::read_vault_file(state.data_dir, state.files);
    if (!bytes) return tl::unexpected(std::move(bytes.error()));
    snapshot.bytes = std::move(*bytes);
    snapshot.item_count = (*session)->payload.items.size();
  }
  auto package = tools::build_backup_package(snapshot.bytes, snapshot.item_count, *now);
  if (!package) return tl::unexpected(std::move(package.error()));
  // The package and the vault's own saves are written in the same hold, so that tidying the
  // package's folder (the data folder, should the user pick it) removes no temporary file
  // that another write is still using.
  std::unique_lock hold(state.session.mutex);
  // A crash during an earlier export there left a whole old vault behind under such a name.
  (void)core::remove_leftover_temp_files(state.files, path.parent_path());
  // The same durable replace as the vault file: a temporary file beside the target, synced,
  // renamed over it; a failure before the rename leaves no temporary file.
  core::Replaced backup;
  if (auto written = core::replace_file_durably(state.files, path, *package); !written) {
    const core::ReplaceFailure& failure = written.error();
    if (failure.stage != core::ReplaceStage::SyncFolder) return tl::unexpected(backup_write_error(failure));
    // Renamed into place: the backup exists, so it is recorded as any export is, and the
    // unflushed folder is reported once the session has taken the new state.
    backup = core::unflushed_replace("backup", "its folder", failure.os_error);
  }

  auto session = require_unlocked(state, app, std::move(hold));
  if (!session) return tl::unexpected(std::move(session.error()));
  core::Session& live = **session;
  // Kept in the session even if the save below fails: the next save writes it.
  live.payload.settings.last_export = *now;
  auto saved = core::save_vault(state.data_dir, live.payload, live.vault_key, live.salt, live.kdf, state.files);
  if (!saved) return tl::unexpected(std::move(saved.error()));
  core::touch_session(live);
  // The backup's own flush first: the backup is what the user asked for.
  if (auto flushed = core::replaced_status(std::move(backup)); !flushed) return tl::unexpected(std::move(flushed.error()));
  if (auto flushed = core::replaced_status(std::move(*saved)); !flushed) return tl::unexpected(std::move(flushed.error()));
  return encode_export_result(true);
}

core::Result<JsonReply> choose_backup(AppState& state, AppHandle& app) {
  auto chosen = app.dialogs().open_file(backup_file_filter());
  if (!chosen) return tl::unexpected(std::move(chosen.error()));
  if (!*chosen) return encode_backup_choice(std::nullopt);
  const std::string name = shown_file_name(**chosen).value_or(std::string(FALLBACK_BACKUP_NAME));
  {
    std::lock_guard lock(state.backup_path.mutex);
    state.backup_path.value = std::move(**chosen);
  }
  return encode_backup_choice(name);
}

core::Result<JsonReply> import_backup(AppState& state, AppHandle& app, const core::SecretString& password) {
  std::optional<std::filesystem::path> path;
  {
    // Each choice serves one attempt.
    std::lock_guard lock(state.backup_path.mutex);
    path = std::exchange(state.backup_path.value, std::nullopt);
  }
  if (!path) return core::fail(core::ErrorCode::Invalid, "No backup file selected.");
  auto file = core::read_file_bounded(*path, MAX_BACKUP_FILE_BYTES, BACKUP_FILE_TEXTS, state.files);
  if (!file) return tl::unexpected(std::move(file.error()));
  auto parsed = tools::parse_backup_package(*file);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  const crypto::SecretBytes& vault_bytes = parsed->vault_bytes;
  // The backup's own costs, with no lock held.
  auto opened = open_with_password(app.pools(), vault_bytes, password, "Backup file is too small.");
  if (!opened) return tl::unexpected(std::move(opened.error()));
  const std::uint64_t items = opened->vault.payload.items.size();
  const core::VaultHeader& header = opened->vault.header;

  // The file is replaced and the new session installed in one hold: a save of the old session
  // can neither fall between the two nor overwrite the restored vault afterwards.
  std::lock_guard lock(state.session.mutex);
  auto written = core::write_vault_atomic(state.data_dir, vault_bytes, state.files);
  if (!written) return tl::unexpected(std::move(written.error()));
  core::install_session(state.session.value, core::start_session(std::move(opened->vault.payload),
                                                                 std::move(opened->key), header.salt, header.kdf,
                                                                 state.clock));
  if (auto flushed = core::replaced_status(std::move(*written)); !flushed) return tl::unexpected(std::move(flushed.error()));
  return encode_import_result(items);
}

}  // namespace vault::commands
