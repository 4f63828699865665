// backup_commands.hpp — exporting a backup package, choosing one to restore, and restoring it.
// Run on worker tasks; the dialogs and the key derivation run with no lock held.
#pragma once

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/secret_string.hpp"

namespace vault::commands {

[[nodiscard]] core::Result<JsonReply> export_backup(AppState& state, AppHandle& app);
[[nodiscard]] core::Result<JsonReply> choose_backup(AppState& state, AppHandle& app);
[[nodiscard]] core::Result<JsonReply> import_backup(AppState& state, AppHandle& app, const core::SecretString& password);

}  // namespace vault::commands
