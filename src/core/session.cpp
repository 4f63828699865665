#include "core/session.hpp"

#include <utility>

namespace vault::core {

namespace {
constexpr std::chrono::seconds SECONDS_PER_MINUTE{60};
}  // namespace

std::chrono::seconds session_idle_time(const Session& session) {
  return session.payload.settings.auto_lock_min * SECONDS_PER_MINUTE;
}

Session start_session(Payload payload, VaultKey key, const Salt& salt, KdfParams kdf,
                      std::shared_ptr<const Clock> clock) {
  Session session{
      .payload = std::move(payload),
      .vault_key = std::move(key),
      .salt = salt,
      .kdf = kdf,
      .deadline = {},
      .wall_deadline = {},
      .clock = std::move(clock),
  };
  touch_session(session);
  return session;
}

void touch_session(Session& session) {
  const auto idle = session_idle_time(session);
  session.deadline = session.clock->monotonic_now() + idle;
  session.wall_deadline = session.clock->wall_now() + idle;
}

bool is_session_valid(const Session& session) {
  const auto monotonic = session.clock->monotonic_now();
  const auto wall = session.clock->wall_now();
  return monotonic < session.deadline && wall < session.wall_deadline;
}

void wipe_session_slot(std::optional<Session>& slot) {
  if (slot) {
    slot->vault_key.wipe();
    slot->payload.items.clear();
    slot->payload.items.shrink_to_fit();
    slot->clock.reset();
  }
  slot.reset();
}

void install_session(std::optional<Session>& slot, Session fresh) {
  wipe_session_slot(slot);
  slot.emplace(std::move(fresh));
}

}  // namespace vault::core
