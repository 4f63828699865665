// item_saving.hpp — save_item: a new item or a change to one, merged from the interface's
// input (tools/item_merge), validated, sealed into the vault file and only then put in the
// session. Runs on a
// worker task and holds the session lock from the session check to the reply.
#pragma once

#include <cstdint>
#include <optional>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/item.hpp"
#include "core/item_input.hpp"
#include "core/secret_string.hpp"
#include "tools/item_merge.hpp"

namespace vault::commands {

// Replies with the ItemSummary of the saved item.
[[nodiscard]] core::Result<JsonReply> save_item(AppState& state, AppHandle& app, core::ItemInput item);

// The item that `input` makes against `stored` (null for a new one, which gets a new id),
// merged and validated; nothing is saved. save_item and the test host's seeding build items
// with it.
[[nodiscard]] core::Result<core::Item> build_item(core::ItemInput input, const core::Item* stored, std::int64_t now_ms);

using tools::non_blank;

}  // namespace vault::commands
