/*
 * Checks how a session is started, kept alive, timed out and wiped, using a clock the tests move
 * by hand. A started session carries two deadlines, one for each clock, and is valid while neither
 * has been reached; touching it computes both anew. The wipe test watches released memory as well
 * as the bytes of the slot itself. The last test reads the real system clock.
 */
#include "core/session.hpp"

#include <chrono>
#include <memory>
#include <new>
#include <optional>

#include <gtest/gtest.h>

#include "core/sample_payloads.hpp"
#include "support/manual_clock.hpp"
#include "support/release_tracker.hpp"

namespace vault::core {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;

class SessionTest : public ::testing::Test {
 protected:
  // Shared with the sessions that start makes, so advancing it here changes what their next
  // validity check sees.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

  Session start(std::uint8_t auto_lock_min = 5) {
    Payload payload = test::mixed_payload();
    payload.settings.auto_lock_min = auto_lock_min;
    VaultKey key;
    // A marker byte, so a test can tell that this key reached the session.
    key.span()[0] = 0x42;
    Salt salt{};
    salt.fill(3);
    return start_session(std::move(payload), std::move(key), salt, KdfParams{8192, 1, 1}, clock);
  }
};

TEST_F(SessionTest, StartSetsBothDeadlinesFromTheIdleTime) {
  const auto t = clock->monotonic_now();
  const auto w = clock->wall_now();
  const Session session = start(5);
  EXPECT_EQ(session.deadline, t + 300s);
  EXPECT_EQ(session.wall_deadline, w + 300s);
  EXPECT_EQ(session.vault_key.data()[0], 0x42);
  EXPECT_EQ(session.kdf, (KdfParams{8192, 1, 1}));
  EXPECT_EQ(session.clock.get(), clock.get());
}

TEST_F(SessionTest, ReachingTheMonotonicDeadlineExpiresTheSession) {
  const Session session = start(5);
  clock->advance_monotonic(300s - 1ns);
  EXPECT_TRUE(is_session_valid(session));
  clock->advance_monotonic(1ns);
  EXPECT_FALSE(is_session_valid(session)) << "equality counts as expired";
}

TEST_F(SessionTest, EitherClockEndsTheSessionAndAWallClockSetBackDoesNotExtendIt) {
  const Session session = start(5);
  clock->advance_wall(300s);
  EXPECT_FALSE(is_session_valid(session)) << "wall clock set forward past its deadline";

  // The wall clock now stands a day before its deadline, so the check passes again: an earlier
  // expired answer is not remembered.
  clock->advance_wall(-24h);
  EXPECT_TRUE(is_session_valid(session));
  clock->advance_monotonic(300s);
  EXPECT_FALSE(is_session_valid(session)) << "the monotonic deadline still ends it";
}

TEST_F(SessionTest, TouchMovesBothDeadlinesWithTheSettingsAsTheyAreNow) {
  Session session = start(5);
  clock->advance(200s);
  // Changed after the start, so the touch must give 60 * 60 = 3600 s from now, not the 300 s the
  // session began with.
  session.payload.settings.auto_lock_min = 60;
  touch_session(session);
  EXPECT_EQ(session.deadline, clock->monotonic_now() + 3600s);
  EXPECT_EQ(session.wall_deadline, clock->wall_now() + 3600s);
  clock->advance(3599s);
  EXPECT_TRUE(is_session_valid(session));
}

TEST_F(SessionTest, WipeZeroesTheKeyAndEveryItemStringBeforeRelease) {
  // The slot lives in storage we own, so its bytes can be read after the wipe.
  alignas(std::optional<Session>) unsigned char storage[sizeof(std::optional<Session>)];
  auto* slot = new (storage) std::optional<Session>(start(5));
  const unsigned char* key_bytes = (*slot)->vault_key.data();
  {
    test::ReleaseTracker tracker("correct horse");
    wipe_session_slot(*slot);
    EXPECT_GT(tracker.released_blocks(), 0u);
    EXPECT_EQ(tracker.blocks_with_needle(), 0u);
    EXPECT_EQ(tracker.blocks_not_zero(), 0u);
  }
  EXPECT_FALSE(slot->has_value());
  for (int i = 0; i < 32; ++i) EXPECT_EQ(key_bytes[i], 0) << "key byte " << i;
  // Just the fixture's own reference is left, so the wiped session has let go of the clock.
  EXPECT_EQ(clock.use_count(), 1);
  // An object made by placement new needs its destructor called by hand.
  slot->~optional();
}

TEST(SystemClockTest, MonotonicReadingsNeverGoBack) {
  const SystemClock clock;
  const auto first = clock.monotonic_now();
  EXPECT_LE(first, clock.monotonic_now());
  EXPECT_GT(clock.wall_now().time_since_epoch(), std::chrono::hours(24 * 365 * 50));
}

}  // namespace
}  // namespace vault::core
