// item_commands.hpp — reading, revealing, copying and deleting items, and the template list.
// Run on worker tasks; each but list_templates holds the session lock for its whole body
// (copy_field also takes the clipboard lock inside it). Replies are encoded JSON values.
// Creating and changing items is item_saving.hpp's.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/item.hpp"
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

// list_items' two steps, apart so that a bench can time each: the items' places in the list
// (by compare_titles, equal titles in vault order) and the reply, [summary, ...] in that order.
[[nodiscard]] std::vector<std::size_t> list_order(std::span<const core::Item> items);
[[nodiscard]] JsonReply encode_item_list(std::span<const core::Item> items, std::span<const std::size_t> order);

// True when `a` sorts before `b`: full Unicode lower case, then UTF-8 bytes (code points);
// a prefix sorts first. No locale, no accent folding, no natural numbers.
[[nodiscard]] bool compare_titles(std::string_view a, std::string_view b);
// {"clearsInSeconds":n}
[[nodiscard]] JsonReply encode_copy_receipt(std::uint8_t seconds);

}  // namespace vault::commands
