#include "commands/vault_edit.hpp"

#include <chrono>
#include <utility>

#include "core/vault_store.hpp"

namespace vault::commands {

core::Result<std::int64_t> wall_clock_ms(const AppState& state) {
  const auto since_epoch = state.system_time->wall_now().time_since_epoch();
  if (since_epoch < std::chrono::system_clock::duration::zero()) {
    return core::fail(core::ErrorCode::Invalid, "System clock error: time went backwards");
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  return static_cast<std::int64_t>(seconds.count()) * 1000 + static_cast<std::int64_t>(nanos.count() / 1'000'000);
}

std::optional<std::size_t> find_item_index(const core::Payload& payload, const core::ItemId& id) {
  for (std::size_t i = 0; i < payload.items.size(); ++i) {
    if (payload.items[i].id == id) return i;
  }
  return std::nullopt;
}

const core::Item* find_item(const core::Payload& payload, const core::ItemId& id) {
  const auto index = find_item_index(payload, id);
  return index ? &payload.items[*index] : nullptr;
}

core::Payload payload_with_item(const core::Payload& payload, std::optional<std::size_t> index, core::Item item) {
  core::Payload copy;
  copy.v = payload.v;
  copy.settings = payload.settings;
  copy.items.reserve(payload.items.size() + (index ? 0 : 1));
  for (std::size_t i = 0; i < payload.items.size(); ++i) {
    if (index && i == *index) {
      copy.items.push_back(std::move(item));
    } else {
      copy.items.push_back(payload.items[i]);
    }
  }
  if (!index) copy.items.push_back(std::move(item));
  return copy;
}

core::Status commit_payload(const AppState& state, core::Session& session, core::Payload next) {
  auto saved = core::save_vault(state.data_dir, next, session.vault_key, session.salt, session.kdf);
  if (!saved) return saved;
  session.payload = std::move(next);
  return {};
}

}  // namespace vault::commands
