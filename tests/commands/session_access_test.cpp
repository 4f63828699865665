#include "commands/session_access.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/app_fixture.hpp"
#include "core/sample_payloads.hpp"
#include "support/lock_probe.hpp"

namespace vault::commands {
namespace {

using namespace std::chrono_literals;
using core::AppError;
using core::ErrorCode;
using test::AppFixture;
using test::free_for_others;
using test::ManualClock;
using test::RecordedEvent;

class RequireUnlocked : public ::testing::Test {
 protected:
  // A session on a clock of its own, so that whether the wipe let go of it can be seen.
  void install(std::uint8_t auto_lock_min) {
    core::Payload payload = test::mixed_payload();
    payload.settings.auto_lock_min = auto_lock_min;
    core::VaultKey key;
    key.span()[0] = 0x42;
    core::Salt salt{};
    salt.fill(3);
    std::lock_guard lock(fixture.state->session.mutex);
    fixture.state->session.value =
        core::start_session(std::move(payload), std::move(key), salt, core::KdfParams{8192, 1, 1}, clock);
  }

  std::vector<RecordedEvent> locked_once() const { return {{"vault://locked", "null"}}; }

  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  AppFixture fixture;
};

const AppError LOCKED_ERROR{ErrorCode::Locked, "Vault is locked."};

TEST_F(RequireUnlocked, EmptySlotIsLockedAndSendsNothing) {
  EXPECT_EQ(require_unlocked(*fixture.state, fixture.app).error(), LOCKED_ERROR);
  EXPECT_TRUE(fixture.events.events().empty());
}

TEST_F(RequireUnlocked, ValidSessionIsReturnedInPlaceWithoutMovingItsDeadlinesAndKeepsTheLock) {
  install(5);
  clock->advance(100s);
  const core::Session* slot = &*fixture.state->session.value;
  const auto deadline = slot->deadline;
  {
    const auto session = require_unlocked(*fixture.state, fixture.app);
    ASSERT_TRUE(session);
    EXPECT_EQ(&**session, slot);
    EXPECT_EQ((*session)->deadline, deadline);
    EXPECT_FALSE(free_for_others(fixture.state->session.mutex)) << "held while the session is in use";
  }
  EXPECT_TRUE(free_for_others(fixture.state->session.mutex));
  EXPECT_TRUE(fixture.events.events().empty());
}

TEST_F(RequireUnlocked, ExpiredSessionIsTakenOutWipedAndAnnouncedOnce) {
  install(1);
  clock->advance(60s);
  EXPECT_EQ(require_unlocked(*fixture.state, fixture.app).error(), LOCKED_ERROR);
  EXPECT_FALSE(fixture.has_session());
  EXPECT_EQ(fixture.events.events(), locked_once());
  EXPECT_EQ(clock.use_count(), 1) << "the session let go of the clock";

  EXPECT_EQ(require_unlocked(*fixture.state, fixture.app).error(), LOCKED_ERROR);
  EXPECT_EQ(fixture.events.events(), locked_once()) << "a second call sends nothing";
}

// The sink cannot fail towards the lock; whatever it does with the event, the session is gone
// before it is called, and it is called with no lock held, so it may call straight back in.
TEST_F(RequireUnlocked, TheEventComesAfterTheWipeWithNoLockHeld) {
  install(1);
  clock->advance_wall(61s);
  std::optional<bool> session_free;
  std::optional<bool> slot_empty;
  fixture.events.on_event([&] {
    session_free = free_for_others(fixture.state->session.mutex);
    if (!*session_free) return;  // taking it here would never return
    std::lock_guard lock(fixture.state->session.mutex);
    slot_empty = !fixture.state->session.value.has_value();
  });
  EXPECT_EQ(require_unlocked(*fixture.state, fixture.app).error(), LOCKED_ERROR);
  EXPECT_FALSE(fixture.has_session());
  EXPECT_EQ(session_free, true);
  EXPECT_EQ(slot_empty, true);
}

}  // namespace
}  // namespace vault::commands
