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
  if (core::is_valid_utf8(raw)) return raw;
  std::string name;
  for (std::size_t pos = 0; pos < raw.size();) core::append_utf8(name, core::next_scalar(raw, pos));
  return name;
}

// A replace that left the chosen path as it was (every stage before the folder's flush).
core::AppError backup_write_error(const core::ReplaceFailure& failure) {
  if (failure.stage == core::ReplaceStage::Rename) {
    return core::AppError{core::ErrorCode::Io, "Failed to persist backup file: " + core::os_error_text(failure.os_error)};
  }
  return core::io_error(failure.os_error);
}

// The chosen backup file, checked and read without trusting its size or its kind.
core::Result<crypto::SecretBytes> read_backup_file(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return tl::unexpected(core::io_error(errno));
  const auto too_large = [] { return core::fail(core::ErrorCode::Corrupt, "Backup file exceeds maximum allowed limit."); };
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > MAX_BACKUP_FILE_BYTES) return too_large();
  // A FIFO or a device has no size to check and might never end: only regular files are read.
  if (!S_ISREG(info.st_mode)) return core::fail(core::ErrorCode::Io, "Backup file is not a regular file.");
  auto read = core::read_regular_file_bounded(path, MAX_BACKUP_FILE_BYTES);
  if (read) return std::move(*read);
  switch (read.error().failure) {
    case core::BoundedReadFailure::TooLarge: return too_large();
    case core::BoundedReadFailure::NotRegular:
      return core::fail(core::ErrorCode::Io, "Backup file is not a regular file.");
    case core::BoundedReadFailure::OsError: break;
  }
  return tl::unexpected(core::io_error(read.error().os_error));
}

struct VaultSnapshot {
  crypto::SecretBytes bytes;
  std::uint64_t item_count = 0;
};

}  // namespace

platform::FileFilter backup_file_filter() {
  return platform::FileFilter{std::string(BACKUP_FILTER_NAME), {"tarvok-backup", "bin"}};
}

JsonReply encode_export_result(bool saved) {
  core::JsonWriter writer;
  writer.start_object();
  writer.member_bool("saved", saved);
  writer.end_object();
  return json_reply(writer);
}

JsonReply encode_backup_choice(const std::optional<std::string>& file_name) {
  if (!file_name) return json_null_reply();
  core::JsonWriter writer;
  writer.start_object();
  writer.member("fileName", *file_name);
  writer.end_object();
  return json_reply(writer);
}

JsonReply encode_import_result(std::uint64_t items) {
  core::JsonWriter writer;
  writer.start_object();
  writer.member_uint("items", items);
  writer.end_object();
  return json_reply(writer);
}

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
    auto bytes = core::read_vault_file(state.data_dir);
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
  (void)core::remove_leftover_temp_files(path.parent_path());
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
  auto file = read_backup_file(*path);
  if (!file) return tl::unexpected(std::move(file.error()));
  auto parsed = tools::parse_backup_package(*file);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  const crypto::SecretBytes& vault_bytes = parsed->vault_bytes;
  if (vault_bytes.size() < core::VAULT_HEADER_BYTES) return core::fail(core::ErrorCode::Corrupt, "Backup file is too small.");
  auto header = core::parse_vault_header(vault_bytes);
  if (!header) return tl::unexpected(std::move(header.error()));
  // The backup's own costs, with no lock held.
  auto key = derive_key_blocking(app.pools(), password, header->salt, header->kdf);
  if (!key) return tl::unexpected(std::move(key.error()));
  auto opened = core::open_vault(vault_bytes, *key);
  if (!opened) return tl::unexpected(std::move(opened.error()));
  const std::uint64_t items = opened->payload.items.size();

  // The file is replaced and the new session installed in one hold: a save of the old session
  // can neither fall between the two nor overwrite the restored vault afterwards.
  std::lock_guard lock(state.session.mutex);
  auto written = core::write_vault_atomic(state.data_dir, vault_bytes, state.files);
  if (!written) return tl::unexpected(std::move(written.error()));
  core::wipe_session_slot(state.session.value);
  state.session.value.emplace(
      core::start_session(std::move(opened->payload), std::move(*key), header->salt, header->kdf, state.clock));
  if (auto flushed = core::replaced_status(std::move(*written)); !flushed) return tl::unexpected(std::move(flushed.error()));
  return encode_import_result(items);
}

}  // namespace vault::commands
