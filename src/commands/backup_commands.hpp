// backup_commands.hpp — exporting a backup package through the save dialog, choosing one to
// restore through the open dialog, and restoring it with its master password. Run on worker
// tasks; no lock is held while a dialog is open or a key is derived. The package format is
// tools/backup.hpp's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/secret_string.hpp"
#include "platform/file_dialogs.hpp"
#include "tools/backup.hpp"

namespace vault::commands {

inline constexpr std::string_view BACKUP_FILTER_NAME = "Tarvokseal Backup";
inline constexpr std::string_view PROPOSED_BACKUP_NAME = "tarvok-vault-backup.tarvok-backup";
inline constexpr std::string_view FALLBACK_BACKUP_NAME = "backup.tarvok-backup";
// The largest backup file import_backup reads: 32 MiB of vault, 64 KiB of manifest and 1 KiB
// for the package's header, a round kibibyte where the header takes 16 bytes. The figure is
// the one the file format has always announced, so it stays; the slack of 1,008 bytes only lets
// a few bytes more be read before parse_backup_package refuses them.
inline constexpr std::size_t MAX_BACKUP_FILE_BYTES = tools::MAX_VAULT_PART_BYTES + tools::MAX_MANIFEST_BYTES + 1024;
static_assert(MAX_BACKUP_FILE_BYTES == 33'620'992);
static_assert(MAX_BACKUP_FILE_BYTES - tools::MAX_BACKUP_PACKAGE_BYTES == 1'008);

// "Tarvokseal Backup" with "tarvok-backup" and "bin", for both dialogs.
[[nodiscard]] platform::FileFilter backup_file_filter();

// {"saved":b}
[[nodiscard]] JsonReply encode_export_result(bool saved);
// null for a cancelled dialog, else {"fileName":".."}
[[nodiscard]] JsonReply encode_backup_choice(const std::optional<std::string>& file_name);
// {"items":n}
[[nodiscard]] JsonReply encode_import_result(std::uint64_t items);

// Once the package is renamed into place it is an export, even if flushing its folder then
// fails: last_export is recorded and saved as for any export, and the reply is Io "The backup
// was written but may not survive a power cut: flushing its folder failed: …".
[[nodiscard]] core::Result<JsonReply> export_backup(AppState& state, AppHandle& app);
[[nodiscard]] core::Result<JsonReply> choose_backup(AppState& state, AppHandle& app);
[[nodiscard]] core::Result<JsonReply> import_backup(AppState& state, AppHandle& app, const core::SecretString& password);

}  // namespace vault::commands
