// item_saving.hpp — save_item: a new item or a change to one, validated, saved and then put
// in the session. Runs on a worker task under the session lock.
#pragma once

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/item_input.hpp"

namespace vault::commands {

[[nodiscard]] core::Result<JsonReply> save_item(AppState& state, AppHandle& app, core::ItemInput item);

}  // namespace vault::commands
