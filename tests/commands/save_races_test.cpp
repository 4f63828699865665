// save_item racing lock, change_password and import_backup: whatever the interleaving, the
// vault file opens with the master password of the moment, equals the session, and holds every
// item whose save was reported to the session that is open now.
#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

#include "commands/item_helpers.hpp"

namespace vault::test {
namespace {

constexpr int SAVES = 24;
constexpr int ROUNDS = 4;

std::set<std::string> ids_in(const core::Payload& payload) {
  std::set<std::string> ids;
  for (const auto& item : payload.items) ids.insert(core::format_item_id(item.id));
  return ids;
}

// Sends SAVES new logins with `other` sent half-way, and gives the ids of the saves that were
// reported done (the other command's reply is checked by the caller).
std::vector<std::string> race(AppFixture& fixture, const std::string& other, const std::string& other_args,
                              Reply& other_reply) {
  std::vector<std::future<Reply>> saves;
  std::future<Reply> other_future;
  for (int i = 0; i < SAVES; ++i) {
    if (i == SAVES / 2) other_future = fixture.send(other, other_args);
    saves.push_back(fixture.send("save_item", "{\"item\":" + login_json("Race " + std::to_string(i)) + "}"));
  }
  std::vector<std::string> saved;
  for (auto& future : saves) {
    const Reply reply = AppFixture::wait(future);
    if (reply.ok) {
      saved.push_back(member_text(reply.json, "id"));
    } else {
      EXPECT_EQ(reply, locked_reply());
    }
  }
  other_reply = AppFixture::wait(other_future);
  return saved;
}

TEST(SaveRaces, WithLockEverySaveReportedDoneIsInTheFile) {
  for (int round = 0; round < ROUNDS; ++round) {
    AppFixture fixture;
    fixture.create_vault();
    Reply locked;
    const auto saved = race(fixture, "lock", "{}", locked);
    EXPECT_EQ(locked, (Reply{true, "null"}));
    auto file = open_file_with(fixture.state->data_dir, PASSWORD);
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(ids_in(*file), std::set<std::string>(saved.begin(), saved.end()));
  }
}

TEST(SaveRaces, WithChangePasswordTheFileOpensWithTheNewPasswordAndKeepsEverySave) {
  for (int round = 0; round < ROUNDS; ++round) {
    AppFixture fixture;
    fixture.create_vault();
    Reply changed;
    const auto saved = race(fixture, "change_password",
                            R"({"current":")" + std::string(PASSWORD) + R"(","next":")" + std::string(OTHER_PASSWORD) + "\"}",
                            changed);
    EXPECT_EQ(changed, (Reply{true, "null"}));
    EXPECT_EQ(saved.size(), static_cast<std::size_t>(SAVES));
    auto file = open_file_with(fixture.state->data_dir, OTHER_PASSWORD);
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(ids_in(*file), std::set<std::string>(saved.begin(), saved.end()));
    EXPECT_EQ(payload_json_of(*file), session_json(fixture));
  }
}

TEST(SaveRaces, WithImportTheFileIsTheRestoredVaultPlusTheSavesThatFollowedIt) {
  // A backup of two items under another password.
  AppFixture source;
  source.create_vault(OTHER_PASSWORD);
  add(source, login_json("From the backup 1"));
  add(source, login_json("From the backup 2"));
  const auto backup = source.dir.path() / "b.tarvok-backup";
  source.dialogs.answer_next_save(std::optional<std::filesystem::path>(backup));
  ASSERT_EQ(source.call("export_backup"), (Reply{true, R"({"saved":true})"}));
  const auto restored = ids_in(*open_file_with(source.state->data_dir, OTHER_PASSWORD));

  for (int round = 0; round < ROUNDS; ++round) {
    AppFixture fixture;
    fixture.create_vault();
    fixture.dialogs.answer_next_open(std::optional<std::filesystem::path>(backup));
    ASSERT_TRUE(fixture.call("choose_backup").ok);
    Reply imported;
    const auto saved = race(fixture, "import_backup", AppFixture::password_args(OTHER_PASSWORD), imported);
    EXPECT_EQ(imported, (Reply{true, R"({"items":2})"}));
    EXPECT_EQ(saved.size(), static_cast<std::size_t>(SAVES));

    auto file = open_file_with(fixture.state->data_dir, OTHER_PASSWORD);
    ASSERT_TRUE(file) << "the restored vault must open with its password: " << file.error().message;
    EXPECT_EQ(payload_json_of(*file), session_json(fixture));
    // Every item is either restored or a save reported after the restore; a save reported
    // before it went with the replaced vault.
    std::set<std::string> expected = restored;
    const auto in_file = ids_in(*file);
    for (const auto& id : saved) {
      if (in_file.contains(id)) expected.insert(id);
    }
    EXPECT_EQ(in_file, expected);
    for (const auto& id : restored) EXPECT_TRUE(in_file.contains(id));
  }
}

}  // namespace
}  // namespace vault::test
