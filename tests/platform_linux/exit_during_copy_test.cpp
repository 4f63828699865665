// An exit that arrives while a copy waits for the main thread with the clipboard lock held:
// the exit handler on the main thread must get that lock without a deadlock.
#include <future>
#include <thread>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/task_pools.hpp"
#include "core/clock.hpp"
#include "gtk_fixture.hpp"
#include "platform/fake/scripted_file_dialogs.hpp"
#include "platform/linux/system_clipboard.hpp"
#include "shell/exit_handler.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_dir.hpp"
#include "commands/clipboard_state.hpp"

namespace vault::platform::gtk::test {
namespace {

// A registered state on the real system clipboard, as the program has it after setup.
class ExitDuringCopyTest : public GtkFixture {
 protected:
  void SetUp() override {
    GtkFixture::SetUp();
    app.manage_state(std::make_shared<commands::AppState>(dir.path(), std::make_shared<core::SystemClock>()));
    state = app.lookup_app_state();
  }

  vault::test::TempDir dir;
  SystemClipboard clipboard;
  fake::ScriptedFileDialogs dialogs;
  vault::test::RecordingEventSink events;
  commands::TaskPools pools{1, 1};
  commands::AppHandle app{commands::AppServices{events, clipboard, dialogs, pools}};
  std::shared_ptr<commands::AppState> state;
};

TEST_F(ExitDuringCopyTest, TheExitHandlerTakesTheLockThatAWaitingCopyHolds) {
  std::atomic<bool> copying{false};
  auto copy = std::async(std::launch::async, [&] {
    copying = true;
    // Holds the clipboard lock while it waits for the main thread to place the text.
    return commands::copy_with_auto_clear(state->clipboard, app.clipboard_access(*state), "s3cret", 20);
  });
  // The main loop is not running, so the copy is stuck in its wait with the lock held.
  while (!copying) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  begin_shutdown();  // what the window system does when the exit is requested
  shell::handle_run_event(app, shell::RunEvent::ExitRequested);

  const core::Status copied = copy.get();
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error().code, core::ErrorCode::Clipboard);
  EXPECT_FALSE(clipboard.owns_clipboard());
  std::lock_guard lock(state->clipboard.mutex);
  EXPECT_FALSE(state->clipboard.value.pending.has_value());
}

TEST_F(ExitDuringCopyTest, AnExitAfterACopyEmptiesTheClipboardThatStillHoldsTheCopiedText) {
  auto copy = std::async(std::launch::async, [&] {
    return commands::copy_with_auto_clear(state->clipboard, app.clipboard_access(*state), "s3cret", 20);
  });
  ASSERT_TRUE(pump_until([&] { return copy.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  ASSERT_TRUE(copy.get().has_value());
  ASSERT_TRUE(clipboard.owns_clipboard());

  begin_shutdown();
  shell::handle_run_event(app, shell::RunEvent::ExitRequested);
  EXPECT_FALSE(clipboard.owns_clipboard());
  EXPECT_EQ(gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD)), nullptr);
}

}  // namespace
}  // namespace vault::platform::gtk::test
