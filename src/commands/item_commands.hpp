// item_commands.hpp — reading, revealing, copying and deleting items, and the template list.
// Run on worker tasks; each takes the session lock (copy_field also the clipboard lock inside
// it). Replies are encoded JSON values.
#pragma once

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/secret_string.hpp"

namespace vault::commands {

[[nodiscard]] core::Result<JsonReply> list_items(AppState& state, AppHandle& app);
[[nodiscard]] core::Result<JsonReply> get_item(AppState& state, AppHandle& app, const core::SecretString& id);
[[nodiscard]] core::Result<JsonReply> list_templates();
[[nodiscard]] core::Result<JsonReply> reveal_field(AppState& state, AppHandle& app, const core::SecretString& id,
                                                   const core::SecretString& field);
[[nodiscard]] core::Result<JsonReply> delete_item(AppState& state, AppHandle& app, const core::SecretString& id);
[[nodiscard]] core::Result<JsonReply> copy_field(AppState& state, AppHandle& app, const core::SecretString& id,
                                                 const core::SecretString& field);

}  // namespace vault::commands
