// Every way a session ends (the lock command, the ticker's auto-lock, an expired session met by
// a command or by activity) goes through one step: at the moment "vault://locked" is sent the
// session is already gone, no lock is held, and the own clipboard copy is cleared exactly
// where that path clears it.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "commands/app_fixture.hpp"
#include "shell/ticker.hpp"
#include "commands/clipboard_state.hpp"
#include "support/case_name.hpp"
#include "support/lock_probe.hpp"

namespace vault::shell {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;
using test::free_for_others;
using test::Reply;

// What held when the event arrived.
struct AtTheEvent {
  bool session_free = false;
  bool clipboard_free = false;
  bool activity_free = false;
  bool slot_empty = false;
  bool copy_pending = false;
  bool copy_on_clipboard = false;
};

struct ExpiryPath {
  const char* name;
  std::function<Reply(AppFixture&)> run;
  Reply reply;
  bool clears_own_copy;
};

void PrintTo(const ExpiryPath& path, std::ostream* os) { *os << path.name; }

const Reply NULL_REPLY{true, "null"};
const Reply LOCKED{false, R"({"code":"Locked","message":"Vault is locked."})"};

class SessionExpiry : public ::testing::TestWithParam<ExpiryPath> {};

TEST_P(SessionExpiry, TheEventFindsTheSessionGoneNoLockHeldAndTheClipboardAsThePathLeavesIt) {
  const ExpiryPath& path = GetParam();
  AppFixture fixture;
  fixture.create_vault();
  // Far from its own clearing time, so only the ending of the session can clear it.
  ASSERT_TRUE(commands::copy_with_auto_clear(fixture.state->clipboard, fixture.app.clipboard_access(*fixture.state),
                                          "copied secret", 3600));
  fixture.clock->advance(300s);

  std::optional<AtTheEvent> seen;
  fixture.events.on_event([&] {
    AtTheEvent at;
    commands::AppState& state = *fixture.state;
    at.session_free = free_for_others(state.session.mutex);
    at.clipboard_free = free_for_others(state.clipboard.mutex);
    at.activity_free = free_for_others(state.last_activity.mutex);
    if (at.session_free && at.clipboard_free) {
      std::scoped_lock lock(state.session.mutex, state.clipboard.mutex);
      at.slot_empty = !state.session.value.has_value();
      at.copy_pending = state.clipboard.value.pending.has_value();
    }
    at.copy_on_clipboard = fixture.clipboard.content().has_value();
    seen = at;
  });

  EXPECT_EQ(path.run(fixture), path.reply);
  EXPECT_EQ(fixture.locked_events(), 1u);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->session_free);
  EXPECT_TRUE(seen->clipboard_free);
  EXPECT_TRUE(seen->activity_free);
  EXPECT_TRUE(seen->slot_empty);
  EXPECT_EQ(seen->copy_pending, !path.clears_own_copy);
  EXPECT_EQ(seen->copy_on_clipboard, !path.clears_own_copy);
  EXPECT_FALSE(fixture.has_session());
}

Reply auto_lock(AppFixture& fixture) {
  TickerWakes wakes;
  for (std::uint64_t i = 0; i < AUTO_LOCK_CHECK_EVERY_WAKES; ++i) ticker_wake(fixture.app, wakes);
  return NULL_REPLY;
}

INSTANTIATE_TEST_SUITE_P(
    EveryPath, SessionExpiry,
    ::testing::Values(ExpiryPath{"LockCommand", [](AppFixture& f) { return f.call("lock"); }, NULL_REPLY, true},
                      ExpiryPath{"TickerAutoLock", auto_lock, NULL_REPLY, true},
                      ExpiryPath{"ExpiredSessionMetByACommand", [](AppFixture& f) { return f.call("list_items"); },
                                 LOCKED, false},
                      ExpiryPath{"ExpiredSessionMetByActivity", [](AppFixture& f) { return f.call("activity"); },
                                 LOCKED, false}),
    vault::test::CaseName{});

}  // namespace
}  // namespace vault::shell
