// totp_commands.hpp — the TOTP setting of a login (set, remove), its current code, and reading
// an otpauth URI without a vault. Run on worker tasks; the first three take the session lock.
#pragma once

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/secret_string.hpp"

namespace vault::commands {

[[nodiscard]] core::Result<JsonReply> set_totp(AppState& state, AppHandle& app, const core::SecretString& id,
                                               const core::SecretString& uri_or_secret);
[[nodiscard]] core::Result<JsonReply> remove_totp(AppState& state, AppHandle& app, const core::SecretString& id);
[[nodiscard]] core::Result<JsonReply> generate_totp_code(AppState& state, AppHandle& app,
                                                         const core::SecretString& id);
[[nodiscard]] core::Result<JsonReply> parse_totp_uri(const core::SecretString& uri);

}  // namespace vault::commands
