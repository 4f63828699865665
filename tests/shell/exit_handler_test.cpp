#include "shell/exit_handler.hpp"

#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "commands/app_fixture.hpp"
#include "commands/session_commands.hpp"

namespace vault::shell {
namespace {

using test::AppFixture;
using test::Reply;

class ExitHandlerTest : public ::testing::Test {
 protected:
  void copy_own_text(std::string_view text) {
    ASSERT_TRUE(commands::copy_with_auto_clear(fixture.state->clipboard, fixture.app.clipboard_access(*fixture.state),
                                            text, 20));
  }
  AppFixture fixture;
};

TEST_F(ExitHandlerTest, WipesTheSessionClearsOwnCopyAndWritesNothing) {
  fixture.create_vault();
  copy_own_text("copied secret");
  const auto file_before = fixture.vault_bytes();
  handle_run_event(fixture.app, RunEvent::ExitRequested);
  EXPECT_FALSE(fixture.has_session());
  EXPECT_FALSE(fixture.clipboard.content());
  EXPECT_EQ(fixture.vault_bytes(), file_before);
  EXPECT_EQ(fixture.locked_events(), 0u);
  // The second exit event finds nothing left to do.
  handle_run_event(fixture.app, RunEvent::Exit);
  EXPECT_EQ(fixture.clipboard.clear_calls(), 1u);
}

// A copy under way holds the session lock until its value is on the clipboard, as copy_field
// does. An exit that cleared the clipboard before it took the session would leave that value
// behind for good; ending the session first makes the clear come after the copy.
TEST_F(ExitHandlerTest, ACopyUnderWayAtTheExitDoesNotOutliveTheProgram) {
  fixture.create_vault();
  std::unique_lock copy_holds_session(fixture.state->session.mutex);
  std::thread exiting([&] { handle_run_event(fixture.app, RunEvent::ExitRequested); });
  // Give an exit that does not wait for the session the time to clear first.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (fixture.clipboard.clear_calls() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  copy_own_text("copied while exiting");
  copy_holds_session.unlock();
  exiting.join();
  EXPECT_FALSE(fixture.has_session());
  EXPECT_FALSE(fixture.clipboard.content());
  EXPECT_EQ(fixture.locked_events(), 0u);
}

TEST_F(ExitHandlerTest, LeavesWhatTheUserCopiedElsewhere) {
  copy_own_text("copied secret");
  fixture.clipboard.user_copies("the user's text");
  handle_run_event(fixture.app, RunEvent::Exit);
  ASSERT_TRUE(fixture.clipboard.content());
  EXPECT_EQ(fixture.clipboard.content()->text.view(), "the user's text");
}

TEST(ExitHandlerWithoutState, DoesNothing) {
  AppFixture fixture(test::CHEAP_KDF, 2, /*register_state=*/false);
  fixture.clipboard.user_copies("anything");
  handle_run_event(fixture.app, RunEvent::ExitRequested);
  EXPECT_EQ(fixture.clipboard.clear_calls(), 0u);
}

}  // namespace
}  // namespace vault::shell
