// vault_edit.hpp — the steps that the commands changing the vault share: the one wall-clock
// reading of a call, finding an item by id, and committing a change (the whole vault sealed
// and written first; the session keeps the change only once the file holds it). Every function
// here runs with the session lock held by its caller. Does not build items (the commands do).
#pragma once

#include <cstdint>
#include <optional>

#include "commands/app_state.hpp"
#include "core/app_error.hpp"
#include "core/item.hpp"
#include "core/item_id.hpp"
#include "core/payload.hpp"
#include "core/session.hpp"

namespace vault::commands {

// The state's wall clock in milliseconds since the Unix epoch (seconds × 1000 + nanoseconds
// ÷ 1,000,000, rounded down); a clock before 1970 fails with Invalid, changing nothing.
[[nodiscard]] core::Result<std::int64_t> wall_clock_ms(const AppState& state);

// The position of the first item with `id`, in stored order.
[[nodiscard]] std::optional<std::size_t> find_item_index(const core::Payload& payload, const core::ItemId& id);
[[nodiscard]] const core::Item* find_item(const core::Payload& payload, const core::ItemId& id);
// Invalid "Item not found.": the answer to an id that no item has. The page reloads its list
// on this text, so it stays as it is.
[[nodiscard]] tl::unexpected<core::AppError> item_not_found();

// Saves the session's payload with `item` in place of the item at `index` (or, with no index,
// appended); only a write that replaced vault.bin keeps the change (a failed flush of the
// folder afterwards is still reported, with the change kept). On failure, or should anything throw,
// the payload is put back exactly as it was before the file is left alone: the session and
// the file are unchanged, and the new item is dropped (wiped). On success the replaced item is
// wiped. This is the working copy of a one-item change without copying the other items.
[[nodiscard]] core::Status commit_item(const AppState& state, core::Session& session, std::optional<std::size_t> index,
                                       core::Item item);

// Saves the session's payload without every item whose id is `id` (the others keep their
// order), moving items rather than copying them; a failure puts them all back where they were.
// On success the removed items are wiped. False when no item has that id (nothing is written).
[[nodiscard]] core::Result<bool> commit_removal(const AppState& state, core::Session& session, const core::ItemId& id);

// The same for the settings.
[[nodiscard]] core::Status commit_settings(const AppState& state, core::Session& session, core::Settings settings);

// Saves `next` under the session's own key, salt and costs; only when the file is written does
// `next` take the place of the session's payload (the old items wipe themselves). On failure
// the session and the file are as they were and `next` is dropped (wiped).
[[nodiscard]] core::Status commit_payload(const AppState& state, core::Session& session, core::Payload next);

}  // namespace vault::commands
