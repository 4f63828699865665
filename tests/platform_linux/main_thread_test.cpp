/*
 * Exercises the hand-over of work to the GTK main thread, whose part the test thread plays.
 * Workers started with std::async block in run_on_main, and their work runs only while pump_until
 * turns the main context; a shutdown has to free those still waiting.
 */
#include "platform/linux/main_thread.hpp"

#include <atomic>
#include <future>
#include <thread>

#include "gtk_fixture.hpp"

namespace vault::platform::gtk::test {
namespace {

using MainThreadTest = GtkFixture;

TEST_F(MainThreadTest, WorkFromAWorkerRunsOnTheMainThreadAndTheWorkerWaitsForIt) {
  std::atomic<bool> ran_on_main{false};
  auto worker = std::async(std::launch::async, [&] {
    const bool ran = run_on_main([&] { ran_on_main = on_main_thread(); });
    return ran && ran_on_main.load();  // the work is finished when run_on_main returns
  });
  // Polls the future while pumping: a plain get() would block the very thread that has to run the
  // work.
  ASSERT_TRUE(pump_until([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  EXPECT_TRUE(worker.get());
}

TEST_F(MainThreadTest, OnTheMainThreadWorkRunsInlineAndPostedWorkLater) {
  bool inline_ran = false;
  EXPECT_TRUE(run_on_main([&] { inline_ran = true; }));
  EXPECT_TRUE(inline_ran);

  bool posted_ran = false;
  post_to_main([&] { posted_ran = true; });
  EXPECT_FALSE(posted_ran);  // never inside the caller's frame
  EXPECT_TRUE(pump_until([&] { return posted_ran; }));
}

TEST_F(MainThreadTest, ShutdownReleasesAWaiterWhoseWorkNeverRunsAndRefusesLaterWaits) {
  std::atomic<bool> work_ran{false};
  std::atomic<bool> posted{false};
  auto worker = std::async(std::launch::async, [&] {
    posted = true;
    return run_on_main([&] { work_ran = true; });
  });
  // The main loop does not run here, so the request can only wait.
  while (!posted) std::this_thread::yield();
  // The flag is set just before run_on_main is entered, so this pause gives the worker time to be
  // waiting inside it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  begin_shutdown();
  EXPECT_FALSE(worker.get());
  // Nothing pumps the loop here, so a late call that waited instead of answering false would hang
  // the test.
  EXPECT_FALSE(std::async(std::launch::async, [] { return run_on_main([] {}); }).get());
  pump_until([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_FALSE(work_ran.load());
}

// The callback would finish at once, yet the answer is false: the calling thread decides, not the
// length of the wait.
TEST_F(MainThreadTest, WaitingForACallbackIsRefusedOnTheMainThread) {
  EXPECT_FALSE(run_on_main_until_done([](std::function<void()> done) { done(); }));
}

}  // namespace
}  // namespace vault::platform::gtk::test
