// session_commands.hpp — the commands that manage the vault as a whole: vault_status,
// create_vault, unlock, lock, change_password and activity. Each runs on a worker task with
// the AppState's locks taken in its documented order; key derivations run on the blocking pool
// with no lock held. Does not read arguments or encode replies beyond its own results.
#pragma once

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/json.hpp"
#include "core/limits.hpp"
#include "core/secret_string.hpp"

namespace vault::commands {

using core::MIN_MASTER_PASSWORD_CHARS;
// activity moves the deadlines at most once in this many seconds.
inline constexpr long long ACTIVITY_THROTTLE_SECONDS = 15;

struct VaultStatus {
  bool exists = false;
  bool unlocked = false;
  friend bool operator==(const VaultStatus&, const VaultStatus&) = default;
};

// {"exists":..,"unlocked":..}
void encode_vault_status(const VaultStatus& status, core::JsonWriter& writer);

// Reads only: an expired session reads as locked but stays in its slot.
[[nodiscard]] VaultStatus vault_status(AppState& state);
[[nodiscard]] core::Status create_vault(AppState& state, AppHandle& app, const core::SecretString& password);
[[nodiscard]] core::Status unlock(AppState& state, AppHandle& app, const core::SecretString& password);
void lock(AppState& state, AppHandle& app);
[[nodiscard]] core::Status change_password(AppState& state, AppHandle& app, const core::SecretString& current,
                                           const core::SecretString& next);
[[nodiscard]] core::Status activity(AppState& state, AppHandle& app);

}  // namespace vault::commands
