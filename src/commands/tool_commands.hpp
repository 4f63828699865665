// tool_commands.hpp — the password generator, the security audit and the settings. Run on
// worker tasks; all but generate_password hold the session lock for their whole body.
// The generator and the audit themselves are tools/generator.hpp's and tools/audit.hpp's.
#pragma once

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/settings.hpp"
#include "tools/generator.hpp"

namespace vault::commands {

// Needs no vault: the same whether it is absent, locked or unlocked.
[[nodiscard]] core::Result<JsonReply> generate_password(const tools::GeneratorConfig& options);
// Reads only; the idle deadlines stay where they are.
[[nodiscard]] core::Result<JsonReply> audit_vault(AppState& state, AppHandle& app);
[[nodiscard]] core::Result<JsonReply> get_settings(AppState& state, AppHandle& app);
// Validated before the vault is looked at; the new auto-lock minutes govern the deadlines it sets.
[[nodiscard]] core::Result<JsonReply> set_settings(AppState& state, AppHandle& app, const core::Settings& settings);

}  // namespace vault::commands
