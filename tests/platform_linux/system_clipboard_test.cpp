/*
 * Runs the system clipboard wrapper against a real GTK clipboard and checks both what it reports
 * and what a requester gets through the X server. The test body is on the main thread; worker
 * calls go through a helper that keeps the main loop turning until they finish. The wrapper and
 * the raw GTK calls act on the same CLIPBOARD selection, so a test can change the owner behind the
 * wrapper's back.
 */
#include "platform/linux/system_clipboard.hpp"

#include <future>
#include <string>

#include "gtk_fixture.hpp"
#include "selection_reader.hpp"

namespace vault::platform::gtk::test {
namespace {

class SystemClipboardTest : public GtkFixture {
 protected:
  static GtkClipboard* selection() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

  // Reads the way another program would: a conversion through the X server.
  static std::string read_target(const char* target) { return read_selection_target(selection(), target); }
  static std::string read_text() { return read_selection_text(selection()); }

  // Pumps the main loop while the work runs on its own thread, so work that needs the main thread
  // can finish; blocking in get() straight away would stall it. The work must return a value,
  // since the result is held in a variable.
  template <typename F>
  auto on_worker(F work) {
    auto result = std::async(std::launch::async, std::move(work));
    // A zero wait only polls, leaving the thread free to pump between checks.
    EXPECT_TRUE(pump_until([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return result.get();
  }

  SystemClipboard clipboard;
};

TEST_F(SystemClipboardTest, OffersTheTextWithThePasswordManagerHintOnClipboardOnly) {
  ASSERT_TRUE(on_worker([&] { return clipboard.set_text("correct horse").has_value(); }));
  EXPECT_TRUE(clipboard.owns_clipboard());
  EXPECT_EQ(read_text(), "correct horse");
  EXPECT_EQ(read_target("UTF8_STRING"), "correct horse");
  EXPECT_EQ(read_target("x-kde-passwordManagerHint"), "secret");
  // Null means PRIMARY offers no text; g_free accepts null.
  gchar* primary = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY));
  EXPECT_EQ(primary, nullptr);
  g_free(primary);
}

TEST_F(SystemClipboardTest, ReadsBackItsOwnTextFromAWorkerAndFromTheMainThread) {
  ASSERT_TRUE(clipboard.set_text("first").has_value());
  ASSERT_TRUE(clipboard.set_text("second").has_value());
  auto from_worker = on_worker([&] { return clipboard.get_text(); });
  ASSERT_TRUE(from_worker.has_value());
  EXPECT_EQ(*from_worker, std::string_view("second"));
  auto from_main = clipboard.get_text();
  ASSERT_TRUE(from_main.has_value());
  EXPECT_EQ(*from_main, std::string_view("second"));
}

TEST_F(SystemClipboardTest, AfterAnotherOwnerTakesOverItReadsTheirTextAndStillEmptiesIt) {
  ASSERT_TRUE(clipboard.set_text("ours").has_value());
  // The length -1 tells GTK to measure the null-terminated string.
  gtk_clipboard_set_text(selection(), "theirs", -1);  // stands in for another program
  EXPECT_FALSE(clipboard.owns_clipboard());
  auto seen = on_worker([&] { return clipboard.get_text(); });
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(*seen, std::string_view("theirs"));
  on_worker([&] {
    clipboard.clear();
    return true;
  });
  EXPECT_EQ(read_text(), "<none>");
}

TEST_F(SystemClipboardTest, ClearLeavesTheClipboardEmptyAndReadingItFails) {
  ASSERT_TRUE(clipboard.set_text("to be cleared").has_value());
  clipboard.clear();
  EXPECT_FALSE(clipboard.owns_clipboard());
  EXPECT_EQ(read_text(), "<none>");
  auto read = on_worker([&] { return clipboard.get_text(); });
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), (core::AppError{core::ErrorCode::Clipboard, "The clipboard holds no text."}));
}

TEST_F(SystemClipboardTest, AWorkerIsRefusedOnceTheProgramCloses) {
  begin_shutdown();
  // Nothing pumps here: the main thread blocks in get(), so the refusal has to come without the
  // main loop or the test hangs.
  auto status = std::async(std::launch::async, [&] { return clipboard.set_text("late"); }).get();
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(),
            (core::AppError{core::ErrorCode::Clipboard, "The clipboard is not available while the program closes."}));
  EXPECT_FALSE(clipboard.owns_clipboard());
}

}  // namespace
}  // namespace vault::platform::gtk::test
