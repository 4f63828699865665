/*
 * Drives the file dialogs from both sides: a worker makes the blocking call while the test thread
 * pumps GTK, finds the visible chooser and answers it as a user would. The order is fixed: start
 * the call, wait for the chooser, respond, then pump until the future is ready. A chosen file
 * answers a path, a cancel or a shutdown an empty optional, and a call on the main thread an
 * error.
 */
#include "platform/linux/native_file_dialogs.hpp"

#include <future>
#include <string>

#include "gtk_fixture.hpp"

namespace vault::platform::gtk::test {
namespace {

const FileFilter BACKUP_FILTER{"Tarvokseal Backup", {"tarvok-backup", "bin"}};

class NativeFileDialogsTest : public GtkFixture {
 protected:
  using Answer = core::Result<std::optional<std::filesystem::path>>;

  // Without a desktop portal the native dialog is a GtkFileChooserDialog among the toplevels.
  static GtkFileChooser* open_chooser() {
    GtkFileChooser* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data))) {
        found = GTK_FILE_CHOOSER(it->data);
      }
    }
    // Frees the list cells only; the list holds no references to the windows, so the chooser found
    // stays valid after this.
    g_list_free(windows);
    return found;
  }

  // Answers null when no chooser shows within the ten seconds of pump_until. The EXPECT does not
  // end the test, so callers assert on the pointer before using it.
  GtkFileChooser* wait_for_chooser() {
    GtkFileChooser* chooser = nullptr;
    EXPECT_TRUE(pump_until([&] { return (chooser = open_chooser()) != nullptr; }));
    return chooser;
  }

  // Keeps the main loop turning until the worker returns, since the dialog's response is handled
  // on this thread.
  Answer finish(std::future<Answer>& answer) {
    EXPECT_TRUE(pump_until([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
  }

  NativeFileDialogs dialogs{[] { return static_cast<GtkWindow*>(nullptr); }};
};

TEST_F(NativeFileDialogsTest, SaveProposesTheNameWithTheBackupFilterAndAnswersTheChosenPath) {
  auto answer = std::async(std::launch::async, [&] {
    return dialogs.save_file(BACKUP_FILTER, "tarvok-vault-backup.tarvok-backup");
  });
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  gchar* proposed = gtk_file_chooser_get_current_name(chooser);
  EXPECT_STREQ(proposed, "tarvok-vault-backup.tarvok-backup");
  g_free(proposed);
  GtkFileFilter* filter = gtk_file_chooser_get_filter(chooser);
  ASSERT_NE(filter, nullptr);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Tarvokseal Backup");

  const std::string wanted = (std::filesystem::path(g_get_tmp_dir()) / "chosen.tarvok-backup").string();
  gtk_file_chooser_set_current_folder(chooser, g_get_tmp_dir());
  gtk_file_chooser_set_current_name(chooser, "chosen.tarvok-backup");
  // The chooser takes a moment to load the folder; it refuses an answer before that.
  ASSERT_TRUE(pump_until([&] {
    // May be null while the folder loads, hence the test before the comparison; g_free accepts
    // null.
    gchar* name = gtk_file_chooser_get_filename(chooser);
    const bool ready = name != nullptr && wanted == name;
    g_free(name);
    return ready;
  }));
  pump_until([] { return false; }, std::chrono::milliseconds(300));
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  Answer result = finish(answer);
  ASSERT_TRUE(result.has_value());
  // Two layers: the Result tells an error from an answer, the optional inside it a chosen path
  // from none.
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ(**result, std::filesystem::path(g_get_tmp_dir()) / "chosen.tarvok-backup");
}

TEST_F(NativeFileDialogsTest, ACancelledOpenAnswersNoPath) {
  auto answer = std::async(std::launch::async, [&] { return dialogs.open_file(BACKUP_FILTER); });
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  Answer result = finish(answer);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
}

TEST_F(NativeFileDialogsTest, AnOpenDialogAtShutdownAnswersAsCancelled) {
  auto answer = std::async(std::launch::async, [&] { return dialogs.open_file(BACKUP_FILTER); });
  GtkFileChooser* chooser = wait_for_chooser();
  ASSERT_NE(chooser, nullptr);
  // The chooser has had no response yet, so only the shutdown can release the worker.
  begin_shutdown();
  Answer result = finish(answer);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);  // a late answer is ignored
  // Lets anything the late response queued run while the fixture still exists.
  pump_until([] { return false; }, std::chrono::milliseconds(50));
}

TEST_F(NativeFileDialogsTest, TheMainThreadIsRefusedADialog) {
  // Called directly on the thread the fixture adopted as main: waiting here would stop the loop
  // that has to serve the dialog.
  Answer result = dialogs.open_file(BACKUP_FILTER);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), (core::AppError{core::ErrorCode::Io, "A file dialog cannot wait on the main thread."}));
}

}  // namespace
}  // namespace vault::platform::gtk::test
