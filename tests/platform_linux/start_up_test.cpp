// Start-up as the shell runs it: the context on its own big-stack thread and the exit with
// status 101 when it cannot be built, the setup step's folder and migration, and the hand-over
// from a later launch.
#include <pthread.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "commands/app_handle.hpp"
#include "commands/task_pools.hpp"
#include "platform/fake/memory_clipboard.hpp"
#include "platform/fake/scripted_file_dialogs.hpp"
#include "shell/run.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_dir.hpp"
#include "support/vectors.hpp"

namespace vault::shell {
namespace {

using Build = std::function<core::Result<config::AppContext>()>;

core::Result<config::AppContext> failing_build() { return core::fail(core::ErrorCode::Invalid, "Invalid address: x"); }

TEST(ContextThread, RunsTheBuildOnAThreadOfItsOwnWithAnEightMiBStack) {
  std::thread::id built_on;
  std::size_t stack_bytes = 0;
  const Build build = [&]() -> core::Result<config::AppContext> {
    built_on = std::this_thread::get_id();
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      (void)pthread_attr_getstacksize(&attributes, &stack_bytes);
      pthread_attr_destroy(&attributes);
    }
    return failing_build();
  };
  auto result = build_context_on_big_stack(build);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->error(), (core::AppError{core::ErrorCode::Invalid, "Invalid address: x"}));
  EXPECT_NE(built_on, std::this_thread::get_id());
  EXPECT_EQ(stack_bytes, CONTEXT_THREAD_STACK_BYTES);
  EXPECT_EQ(CONTEXT_THREAD_STACK_BYTES, 8u * 1024 * 1024);
}

class ContextFailureTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ContextFailureTest, AFailedConstructionEndsTheProgramWithStatus101AndOneLine) {
  EXPECT_EXIT((void)build_context_or_exit(failing_build), testing::ExitedWithCode(CONTEXT_FAILURE_EXIT_STATUS),
              "^error while creating the application context: Invalid address: x\n$");
}

TEST_F(ContextFailureTest, AConstructionThatThrowsEndsTheSameWay) {
  const Build throwing = []() -> core::Result<config::AppContext> { throw std::runtime_error("bad constant"); };
  EXPECT_EXIT((void)build_context_or_exit(throwing), testing::ExitedWithCode(CONTEXT_FAILURE_EXIT_STATUS),
              "^error while creating the application context: bad constant\n$");
}

// setup_app starts the ticker thread for the life of the process, so it runs in a child (which
// runs the whole test body again, its temporary folder included) that checks what it needs and
// reports by its exit status: 0 when the state is registered for the data folder and that folder
// holds exactly `expected_vault`, or does not exist at all when none is expected.
class SetupTest : public ContextFailureTest {
 protected:
  [[noreturn]] static void setup_in_child(const std::filesystem::path& data_home,
                                          const std::vector<std::uint8_t>* expected_vault) {
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    static platform::fake::MemoryClipboard clipboard;
    static platform::fake::ScriptedFileDialogs dialogs;
    static test::RecordingEventSink events;
    static commands::TaskPools pools(1, 1);
    static commands::AppHandle app(commands::AppServices{events, clipboard, dialogs, pools});
    setup_app(app);
    const auto state = app.lookup_app_state();
    const auto folder = data_home / "com.tarvokseal.vault";
    if (!state || state->data_dir != folder) std::_Exit(2);
    if (expected_vault == nullptr) std::_Exit(std::filesystem::exists(folder) ? 3 : 0);
    std::error_code error;
    if (!std::filesystem::exists(folder / "vault.bin", error)) std::_Exit(4);
    std::_Exit(test::read_file_bytes(folder / "vault.bin") == *expected_vault ? 0 : 5);
  }
};

TEST_F(SetupTest, AFirstRunRegistersTheStateWithoutCreatingTheDataFolder) {
  test::TempDir home;
  EXPECT_EXIT(setup_in_child(home.path(), nullptr), testing::ExitedWithCode(0), "");
}

TEST_F(SetupTest, ALegacyVaultIsMigratedBeforeTheStateIsRegistered) {
  test::TempDir home;
  const auto legacy = test::read_file_bytes(test::vector_path("vault/four_lanes_mixed.bin"));
  std::filesystem::create_directories(home / "rud.iduvu.varodar");
  test::write_file_bytes(home / "rud.iduvu.varodar" / "vault.bin", legacy);
  EXPECT_EXIT(setup_in_child(home.path(), &legacy), testing::ExitedWithCode(0), "");
}

// A fake window system that only records what the hand-over asks of it.
class FocusRecorder final : public platform::DesktopApp {
 public:
  platform::Clipboard& clipboard() override { return clipboard_; }
  platform::FileDialogs& file_dialogs() override { return dialogs_; }
  core::EventSink& events() override { return events_; }
  bool focus_window(std::string_view label) override {
    focused.emplace_back(label);
    return false;  // the outcome is not looked at
  }
  int run(platform::DesktopCallbacks, int, char**) override { return 0; }
  std::vector<test::RecordedEvent> recorded_events() const { return events_.events(); }

  std::vector<std::string> focused;

 private:
  platform::fake::MemoryClipboard clipboard_;
  platform::fake::ScriptedFileDialogs dialogs_;
  test::RecordingEventSink events_;
};

TEST(SecondInstance, OnlyAsksForTheFocusOfWindowMainWhateverTheArguments) {
  FocusRecorder desktop;
  on_second_instance(desktop, {}, "");
  on_second_instance(desktop, {"--lock", "a file.txt"}, "/tmp");
  EXPECT_EQ(desktop.focused, (std::vector<std::string>{"main", "main"}));
  EXPECT_TRUE(desktop.recorded_events().empty());
}

}  // namespace
}  // namespace vault::shell
