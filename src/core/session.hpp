// session.hpp — an unlocked vault in memory: its payload, key, salt and costs, and two idle
// deadlines (monotonic and wall clock; either one ends it). Not thread-safe: the application
// state keeps its one std::optional<Session> behind the session mutex, and every function
// here runs with that mutex held. Derives no keys, writes no files and sends no events.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "core/clock.hpp"
#include "core/payload.hpp"
#include "core/vault_format.hpp"

namespace vault::core {

struct Session {
  Payload payload;
  VaultKey vault_key;
  Salt salt{};
  KdfParams kdf;
  Clock::MonotonicTime deadline;
  Clock::WallTime wall_deadline;
  std::shared_ptr<const Clock> clock;
};

// auto_lock_min of the payload's settings, in seconds.
[[nodiscard]] std::chrono::seconds session_idle_time(const Session& session);

// Both deadlines are the clock's readings now (monotonic first) plus the idle time.
[[nodiscard]] Session start_session(Payload payload, VaultKey key, const Salt& salt, KdfParams kdf,
                                    std::shared_ptr<const Clock> clock);

// Moves both deadlines to now + the idle time of the settings as they are now.
void touch_session(Session& session);

// Valid while both clocks read earlier than their deadlines; reaching one expires it. The one
// idle check: everything that ends an idle session asks this.
[[nodiscard]] bool is_session_valid(const Session& session);

// Zeroes the key, drops the payload (its strings wipe themselves) and releases the clock; the
// slot is empty afterwards.
void wipe_session_slot(std::optional<Session>& slot);
// Puts `fresh` in the slot; the session it replaces is wiped first.
void install_session(std::optional<Session>& slot, Session fresh);

}  // namespace vault::core
