/*
 * Builds an item from the caller's input and stores it, either as a new item or in place of the
 * one whose id the input carries. save_item keeps the unlocked session throughout: it finds the
 * target, has build_item merge and validate against it, commits the result and replies with a
 * summary. A failure before the commit leaves the session's items as they were.
 */
#include "commands/item_saving.hpp"

#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/session_access.hpp"
#include "commands/vault_edit.hpp"
#include "core/item_id.hpp"
#include "core/item_views.hpp"
#include "core/json.hpp"
#include "core/validation.hpp"
#include "tools/item_merge.hpp"

namespace vault::commands {

namespace {

using core::invalid;

// What the change is built against: the stored item (absent for a new one) and its place.
struct Target {
  std::optional<std::size_t> index;
  const core::Item* stored = nullptr;
};

// Without an id the result is an empty Target, meaning a new item. With one, the item must exist
// and be of the input's kind, so an update cannot change an item's kind.
core::Result<Target> find_target(const core::Payload& payload, const std::optional<std::string>& id,
                                 core::ItemKind kind) {
  if (!id) return Target{};
  auto parsed = core::parse_item_id(*id);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  const auto index = find_item_index(payload, *parsed);
  if (!index) return invalid("Item to update not found.");
  const core::Item& stored = payload.items[*index];
  if (core::item_kind(stored.data) != kind) return invalid("Kind mismatch on update.");
  return Target{index, &stored};
}

// Relies on ItemInput's alternatives standing in the order of ItemKind's values; reordering only
// one of them would break the kind check.
core::ItemKind input_kind(const core::ItemInput& input) noexcept { return static_cast<core::ItemKind>(input.index()); }

const std::optional<std::string>& input_id(const core::ItemInput& input) noexcept {
  return std::visit([](const auto& kind) -> const std::optional<std::string>& { return kind.id; }, input);
}

}  // namespace

core::Result<core::Item> build_item(core::ItemInput input, const core::Item* stored, std::int64_t now_ms) {
  auto data = tools::merge_item(std::move(input), stored ? &stored->data : nullptr);
  if (!data) return tl::unexpected(std::move(data.error()));
  // An update keeps the id and creation time: created 1000 and now 5000 give the times 1000 and
  // 5000, while a new item gets 5000 twice.
  core::Item item{stored ? stored->id : core::new_item_id(), stored ? stored->created : now_ms, now_ms,
                  std::move(*data)};
  if (auto valid = core::validate_item(item); !valid) return tl::unexpected(std::move(valid.error()));
  return item;
}

core::Result<JsonReply> save_item(AppState& state, AppHandle& app, core::ItemInput input) {
  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  core::Session& live = **session;
  auto now = wall_clock_ms(state);
  if (!now) return tl::unexpected(std::move(now.error()));

  // Must run before build_item takes the input, because input_id returns a reference into it.
  auto target = find_target(live.payload, input_id(input), input_kind(input));
  if (!target) return tl::unexpected(std::move(target.error()));
  const core::Item* stored = target->stored;

  // The new item is built against the session's payload, read only; the session keeps it only
  // once the whole vault with it has been written.
  auto item = build_item(std::move(input), stored, *now);
  if (!item) return tl::unexpected(std::move(item.error()));
  // Taken now because the commit below moves the item away.
  const core::ItemSummary summary = core::item_summary(*item);

  auto committed = commit_item(state, live, target->index, std::move(*item));
  if (!committed) return tl::unexpected(std::move(committed.error()));
  // Reached only after a successful commit, so a failed save does not get this touch.
  core::touch_session(live);

  core::JsonWriter writer;
  core::item_summary_to_json(summary, writer);
  return json_reply(writer);
}

}  // namespace vault::commands
