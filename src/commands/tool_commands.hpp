// tool_commands.hpp — the password generator, the security audit and the settings. Run on
// worker tasks; all but generate_password take the session lock.
#pragma once

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/settings.hpp"
#include "tools/generator.hpp"

namespace vault::commands {

[[nodiscard]] core::Result<JsonReply> generate_password(const tools::GeneratorConfig& options);
[[nodiscard]] core::Result<JsonReply> audit_vault(AppState& state, AppHandle& app);
[[nodiscard]] core::Result<JsonReply> get_settings(AppState& state, AppHandle& app);
[[nodiscard]] core::Result<JsonReply> set_settings(AppState& state, AppHandle& app, const core::Settings& settings);

}  // namespace vault::commands
