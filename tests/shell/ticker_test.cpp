#include "shell/ticker.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/app_fixture.hpp"

namespace vault::shell {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;
using test::Reply;

class TickerTest : public ::testing::Test {
 protected:
  void wake(int times = 1) {
    for (int i = 0; i < times; ++i) ticker_wake(fixture.app, wakes);
  }
  void copy_own_text(std::string_view text, std::uint64_t seconds) {
    ASSERT_TRUE(commands::copy_with_auto_clear(fixture.state->clipboard, fixture.app.clipboard_access(*fixture.state),
                                            text, seconds));
  }

  AppFixture fixture;
  TickerWakes wakes;
};

TEST_F(TickerTest, WithNoVaultUnlockedNeverSendsAnEvent) {
  wake(45);
  EXPECT_EQ(fixture.events.events().size(), 0u);
  EXPECT_EQ(wakes.count, 45u);
}

TEST_F(TickerTest, ExpiredSessionIsLockedAtTheNextFifteenthWakeExactlyOnce) {
  fixture.create_vault();
  copy_own_text("copied secret", 90);
  wake(3);
  fixture.clock->advance(300s);
  wake(11);  // 14 wakes: no check yet
  EXPECT_TRUE(fixture.has_session());
  EXPECT_EQ(fixture.locked_events(), 0u);
  wake();  // the 15th
  EXPECT_FALSE(fixture.has_session());
  EXPECT_FALSE(fixture.clipboard.content());
  EXPECT_FALSE(fixture.state->clipboard.value.pending);
  EXPECT_EQ(fixture.locked_events(), 1u);
  wake(30);
  EXPECT_EQ(fixture.locked_events(), 1u);
  EXPECT_EQ(fixture.events.events().size(), 1u);
}

TEST_F(TickerTest, AutoLockLeavesWhatTheUserCopiedElsewhere) {
  fixture.create_vault();
  copy_own_text("copied secret", 90);
  fixture.clipboard.user_copies("mine");
  fixture.clock->advance(300s);
  wake(15);
  EXPECT_FALSE(fixture.has_session());
  ASSERT_TRUE(fixture.clipboard.content());
  EXPECT_EQ(fixture.clipboard.content()->text.view(), "mine");
}

TEST_F(TickerTest, ReachingTheDeadlineExactlyCountsAsExpired) {
  fixture.create_vault();
  fixture.clock->advance(300s - 1ns);
  wake(15);
  EXPECT_TRUE(fixture.has_session());
  fixture.clock->advance(1ns);
  wake(15);
  EXPECT_FALSE(fixture.has_session());
}

TEST_F(TickerTest, WallClockMovedPastItsDeadlineLocks) {
  fixture.create_vault();
  fixture.clock->advance_wall(301s);
  wake(15);
  EXPECT_FALSE(fixture.has_session());
  EXPECT_EQ(fixture.locked_events(), 1u);
}

TEST_F(TickerTest, WallClockMovedBackDoesNotKeepTheVaultOpen) {
  fixture.create_vault();
  fixture.clock->advance_wall(-3600s);
  fixture.clock->advance_monotonic(300s);
  wake(15);
  EXPECT_FALSE(fixture.has_session());
}

TEST_F(TickerTest, ASessionLockedBetweenChecksSendsNoSecondEvent) {
  fixture.create_vault();
  wake(5);
  ASSERT_EQ(fixture.call("lock"), (Reply{true, "null"}));
  fixture.clock->advance(300s);
  wake(30);
  EXPECT_EQ(fixture.locked_events(), 1u);
}

TEST_F(TickerTest, AnActiveSessionIsNeverLocked) {
  fixture.create_vault();
  for (int minute = 0; minute < 20; ++minute) {
    for (int quarter = 0; quarter < 4; ++quarter) {
      fixture.clock->advance(15s);
      ASSERT_EQ(fixture.call("activity"), (Reply{true, "null"}));
      wake(15);
    }
  }
  EXPECT_TRUE(fixture.has_session());
  EXPECT_EQ(fixture.locked_events(), 0u);
}

TEST_F(TickerTest, ClipboardIsClearedOnTimeWhileTheVaultStaysUnlocked) {
  fixture.create_vault();
  copy_own_text("copied secret", 10);
  for (int second = 1; second < 10; ++second) {
    fixture.clock->advance(1s);
    wake();
    ASSERT_TRUE(fixture.clipboard.content()) << second;
  }
  fixture.clock->advance(1s);
  wake();
  EXPECT_FALSE(fixture.clipboard.content());
  EXPECT_TRUE(fixture.has_session());
}

TEST_F(TickerTest, WakeCounterSaturatesAndEveryLaterWakeChecks) {
  fixture.create_vault();
  wakes.count = std::numeric_limits<std::uint64_t>::max() - 1;
  wake();
  EXPECT_EQ(wakes.count, std::numeric_limits<std::uint64_t>::max());
  EXPECT_TRUE(fixture.has_session());
  fixture.clock->advance(300s);
  wake();
  EXPECT_EQ(wakes.count, std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(fixture.has_session());
}

TEST(TickerWithoutState, WakesAndDoesNothing) {
  AppFixture fixture(test::CHEAP_KDF, 2, /*register_state=*/false);
  TickerWakes wakes;
  for (int i = 0; i < 15; ++i) ticker_wake(fixture.app, wakes);
  EXPECT_EQ(wakes.count, 15u);
  EXPECT_TRUE(fixture.events.events().empty());
}

// Asked once the ticker has woken (it cleared a due copy), so that it is surely in its sleep: a
// thread that starts late would otherwise see the request before its first sleep and end at
// once, whether or not a sleep can be cut short. Timed from the request: a ticker that sleeps out
// its second answers nearly a second later.
TEST(TickerThread, StopsPromptlyWhenAsked) {
  AppFixture fixture;
  ASSERT_TRUE(commands::copy_with_auto_clear(fixture.state->clipboard, fixture.app.clipboard_access(*fixture.state),
                                          "copied secret", 1));
  fixture.clock->advance(1s);  // due: the first wake clears it
  std::jthread ticker([&](std::stop_token stop) { run_ticker(fixture.app, stop); });
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (fixture.clipboard.content() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_FALSE(fixture.clipboard.content()) << "the ticker never woke";
  const auto asked = std::chrono::steady_clock::now();
  ticker.request_stop();
  ticker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
}

// Commands, the ticker and the clipboard operations at once: the locks' order keeps them
// from blocking each other (and the sanitizer build checks the data), every command is answered
// as if it ran alone, and the ticker still locks the expired vault on its next check.
TEST(TickerThread, LocksOnTimeWhileCommandsRun) {
  AppFixture fixture;
  fixture.create_vault();
  std::atomic<bool> done{false};
  std::atomic<std::uint64_t> wake_count{0};
  std::atomic<std::uint64_t> locked_at_wake{0};
  std::thread ticker([&] {
    TickerWakes wakes;
    while (!done) {
      ticker_wake(fixture.app, wakes);
      wake_count = wakes.count;
      if (locked_at_wake == 0 && !fixture.has_session()) locked_at_wake = wakes.count;
    }
  });

  // While the vault is in use: copies that clear themselves, a clock that moves (20 s in all,
  // well inside the idle time) and commands that read and touch the session.
  std::thread copier([&] {
    for (int i = 0; i < 200; ++i) {
      fixture.clock->advance(100ms);
      (void)commands::copy_with_auto_clear(fixture.state->clipboard, fixture.app.clipboard_access(*fixture.state), "x", 1);
      std::this_thread::yield();
    }
  });
  const char* commands[] = {"vault_status", "activity", "list_items", "get_settings"};
  std::vector<std::future<Reply>> replies;
  for (int i = 0; i < 200; ++i) replies.push_back(fixture.send(commands[i % 4]));
  for (int i = 0; i < 200; ++i) {
    const Reply reply = AppFixture::wait(replies[i]);
    EXPECT_TRUE(reply.ok) << commands[i % 4] << ": " << reply.json;
    if (i % 4 == 0) {
      EXPECT_EQ(reply.json, R"({"exists":true,"unlocked":true})");
    }
  }
  copier.join();
  EXPECT_TRUE(fixture.has_session());
  EXPECT_EQ(fixture.locked_events(), 0u);

  // Past the idle time, with commands that never touch the session still running: only the
  // ticker can lock, and it must within the fifteen wakes of its next check.
  fixture.clock->advance(301s);
  // Read after the move: the wake then under way may have read the clock before it, so the
  // first wake sure to see the expired session is the one after that.
  const std::uint64_t expired_at_wake = wake_count + 2;
  replies.clear();
  for (int i = 0; i < 50; ++i) replies.push_back(fixture.send("list_templates"));
  for (auto& reply : replies) EXPECT_TRUE(AppFixture::wait(reply).ok);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (locked_at_wake == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  done = true;
  ticker.join();
  ASSERT_NE(locked_at_wake, 0u) << "the expired vault was never locked";
  // A check every fifteenth wake: the first at or after that wake is at most 14 wakes later.
  EXPECT_LE(locked_at_wake, expired_at_wake + 14);
  EXPECT_EQ(fixture.locked_events(), 1u);
}

}  // namespace
}  // namespace vault::shell
