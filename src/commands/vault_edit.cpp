/*
 * Changes the open session and vault.bin together. Commits of an item, a removal or the settings
 * alter the session first, save its whole payload, and leave a StagedChange to run their undo if
 * the save fails or throws. commit_payload works the other way round and installs the new payload
 * only after it is saved. Nothing here takes a lock, so the caller must hold the session lock
 * across lookup and commit. A commit may still answer with an error once the file is replaced, and
 * the session then keeps the change.
 */
#include "commands/vault_edit.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <type_traits>
#include <vector>
#include <utility>

#include "core/clock.hpp"
#include "core/vault_store.hpp"

namespace vault::commands {

core::Result<std::int64_t> wall_clock_ms(const AppState& state) {
  const auto since_epoch = state.system_time->wall_now().time_since_epoch();
  // Times before 1970 are refused, so a successful result is never negative; the epoch itself
  // gives 0.
  if (since_epoch < std::chrono::system_clock::duration::zero()) {
    return core::fail(core::ErrorCode::Invalid, std::string(core::CLOCK_BACKWARDS_MESSAGE));
  }
  // Whole seconds and the remainder are converted apart, and fractions of a millisecond are cut
  // off: 12.3459 s after the epoch gives 12 * 1000 + 345 = 12345.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  return static_cast<std::int64_t>(seconds.count()) * 1000 + static_cast<std::int64_t>(nanos.count() / 1'000'000);
}

// A linear scan in which the first match wins.
std::optional<std::size_t> find_item_index(const core::Payload& payload, const core::ItemId& id) {
  for (std::size_t i = 0; i < payload.items.size(); ++i) {
    if (payload.items[i].id == id) return i;
  }
  return std::nullopt;
}

// The pointer leads into the payload's own vector, so adding or removing items can leave it
// dangling. It is null when no item has the id.
const core::Item* find_item(const core::Payload& payload, const core::ItemId& id) {
  const auto index = find_item_index(payload, id);
  return index ? &payload.items[*index] : nullptr;
}

tl::unexpected<core::AppError> item_not_found() { return core::invalid("Item not found."); }

namespace {

// Writes the session's payload as it stands, under its current key, salt and costs, so a staged
// change must already be in the session when this is called.
core::Result<core::Replaced> save_session_payload(const AppState& state, const core::Session& session) {
  return core::save_vault(state.data_dir, session.payload, session.vault_key, session.salt, session.kdf, state.files);
}

// Undoes a staged change when it goes out of scope unless it was kept, so that neither a failed
// save nor an exception can leave the session holding what the file does not.
template <typename Undo>
class StagedChange {
 public:
  explicit StagedChange(Undo undo) : undo_(std::move(undo)) {}
  // The undo runs inside a destructor, possibly while an exception unwinds, so it must not throw.
  ~StagedChange() {
    if (!kept_) undo_();
  }
  // A copy would run the same undo a second time.
  StagedChange(const StagedChange&) = delete;
  StagedChange& operator=(const StagedChange&) = delete;
  void keep() noexcept { kept_ = true; }

 private:
  Undo undo_;
  bool kept_ = false;
};

}  // namespace

// With `index` the item at that place is replaced, and the place must be in range because it is
// not checked here; without it the item is appended.
core::Status commit_item(const AppState& state, core::Session& session, std::optional<std::size_t> index,
                         core::Item item) {
  std::vector<core::Item>& items = session.payload.items;
  static_assert(std::is_nothrow_move_constructible_v<core::Item> && std::is_nothrow_move_assignable_v<core::Item>);
  if (index) {
    std::swap(items[*index], item);  // `item` now holds the stored one
  } else {
    items.push_back(std::move(item));  // strong guarantee: on bad_alloc nothing changed
  }
  // The undo refers to the parameter `item`, which outlives this local. A second swap brings the
  // stored item back, and an appended item is the last one, so pop_back takes off just that one.
  StagedChange staged([&items, &item, index]() noexcept {
    if (index) {
      std::swap(items[*index], item);
    } else {
      items.pop_back();
    }
  });
  auto saved = save_session_payload(state, session);
  if (!saved) return tl::unexpected(std::move(saved.error()));
  staged.keep();  // vault.bin holds it, even if its folder's flush failed
  return core::replaced_status(std::move(*saved));
}

core::Result<bool> commit_removal(const AppState& state, core::Session& session, const core::ItemId& id) {
  std::vector<core::Item>& items = session.payload.items;
  const std::size_t total = items.size();
  const auto count = static_cast<std::size_t>(
      std::count_if(items.begin(), items.end(), [&id](const core::Item& item) { return item.id == id; }));
  // An unknown id is not an error: the answer is false and nothing is saved.
  if (count == 0) return false;
  // Reserved before anything moves, so that taking the items out and putting them back cannot fail.
  std::vector<std::pair<std::size_t, core::Item>> removed;
  removed.reserve(count);
  std::size_t kept = 0;
  // Items that stay slide down in order, and each match moves to `removed` with its old place. For
  // A X B X with X matching, `removed` records places 1 and 3, the list starts with A B, and
  // `kept` ends at 2.
  for (std::size_t i = 0; i < total; ++i) {
    if (items[i].id == id) {
      removed.emplace_back(i, std::move(items[i]));
    } else {
      if (kept != i) items[kept] = std::move(items[i]);
      ++kept;
    }
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
  StagedChange staged([&items, &removed, total, kept]() mutable noexcept {
    items.resize(total);  // within the capacity the items had: no allocation
    for (std::size_t i = total; i-- > 0;) {
      if (!removed.empty() && removed.back().first == i) {
        items[i] = std::move(removed.back().second);
        removed.pop_back();
      } else {
        items[i] = std::move(items[--kept]);
      }
    }
  });
  auto saved = save_session_payload(state, session);
  if (!saved) return tl::unexpected(std::move(saved.error()));
  staged.keep();
  // The file no longer has the items, so a failed flush is answered as an error without putting
  // them back.
  if (auto flushed = core::replaced_status(std::move(*saved)); !flushed) return tl::unexpected(std::move(flushed.error()));
  return true;
}

core::Status commit_settings(const AppState& state, core::Session& session, core::Settings settings) {
  // After the swap the parameter holds the old settings, ready for the undo to swap them back.
  std::swap(session.payload.settings, settings);
  StagedChange staged([&session, &settings]() noexcept { std::swap(session.payload.settings, settings); });
  auto saved = save_session_payload(state, session);
  if (!saved) return tl::unexpected(std::move(saved.error()));
  staged.keep();  // vault.bin holds it, even if its folder's flush failed
  return core::replaced_status(std::move(*saved));
}

core::Status commit_payload(const AppState& state, core::Session& session, core::Payload next) {
  auto saved = core::save_vault(state.data_dir, next, session.vault_key, session.salt, session.kdf, state.files);
  if (!saved) return tl::unexpected(std::move(saved.error()));
  // Places and pointers found in the old payload are stale from here on.
  session.payload = std::move(next);
  return core::replaced_status(std::move(*saved));
}

}  // namespace vault::commands
