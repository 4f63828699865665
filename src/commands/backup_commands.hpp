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

namespace vault::commands {

inline constexpr std::string_view BACKUP_FILTER_NAME = "Tarvokseal Backup";
inline constexpr std::string_view PROPOSED_BACKUP_NAME = "tarvok-vault-backup.tarvok-backup";
inline constexpr std::string_view FALLBACK_BACKUP_NAME = "backup.tarvok-backup";
// The largest backup file import_backup reads (a 32 MiB vault behind the largest manifest).
inline constexpr std::size_t MAX_BACKUP_FILE_BYTES = 33'620'992;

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
