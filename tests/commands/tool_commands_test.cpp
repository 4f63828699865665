/*
 * Tests the password generator, the vault audit and the settings commands by calling them by name
 * and comparing their JSON replies. The generator runs in an application without registered state;
 * the other tests start from a freshly created, unlocked vault. They also compare the session's
 * deadline before and after a command, because reading or saving settings renews it while an audit
 * or a failed save does not. Successful changes have to appear alike in the session and in the
 * file.
 */
#include "commands/tool_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands/item_helpers.hpp"

namespace vault::test {
namespace {

using namespace std::chrono_literals;

// Compared with replies as exact text, so the order of the keys and the explicit null matter.
constexpr std::string_view DEFAULT_SETTINGS = R"({"auto_lock_min":5,"clipboard_clear_s":20,"last_export":null})";

// The argument must already be valid JSON, because it is inserted without quoting.
std::string settings_args(std::string_view settings) { return "{\"settings\":" + std::string(settings) + "}"; }

TEST(GeneratePassword, WorksWithoutAVaultAndPassesTheGeneratorsRefusals) {
  // No state is registered, so this also shows that the command does not ask for the vault.
  AppFixture fixture(CHEAP_KDF, 1, /*register_state=*/false);
  // Only one character class is switched on, so the content can be checked against a single
  // alphabet.
  const Reply reply =
      fixture.call("generate_password", R"({"options":{"length":20,"upper":true,"lower":false,"digits":false,"symbols":false}})");
  ASSERT_TRUE(reply.ok) << reply.json;
  auto document = core::parse_json(reply.json);
  ASSERT_TRUE(document && document->IsString());
  const std::string password(core::json_string_view(*document));
  EXPECT_EQ(password.size(), 20u);
  EXPECT_EQ(password.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
  // Seven is one below the lower limit. The next call uses a valid length, so its refusal is due
  // to the missing character classes alone.
  EXPECT_EQ(fixture.call("generate_password",
                         R"({"options":{"length":7,"upper":true,"lower":false,"digits":false,"symbols":false}})"),
            invalid_reply("Password length must be between 8 and 64 characters."));
  EXPECT_EQ(fixture.call("generate_password",
                         R"({"options":{"length":12,"upper":false,"lower":false,"digits":false,"symbols":false}})"),
            invalid_reply("At least one character class must be selected."));
}

class SettingsCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { fixture.create_vault(); }
  AppFixture fixture;
};

TEST_F(SettingsCommandsTest, AuditReadsTheItemsAndLeavesTheDeadlines) {
  add(fixture, login_json("Mail"));
  fixture.clock->advance(60s);
  const auto before = deadline(fixture);
  const Reply reply = fixture.call("audit_vault");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(member_json(reply.json, "total_items"), "1");
  EXPECT_EQ(member_json(reply.json, "total_passwords"), "1");
  EXPECT_EQ(deadline(fixture), before);
  // Together with the first 60 s this makes five minutes since the item was added. The vault is
  // locked by now only because the audit did not renew the deadline.
  fixture.clock->advance(4min);
  EXPECT_EQ(fixture.call("audit_vault"), locked_reply());
}

TEST_F(SettingsCommandsTest, GetAnswersTheSettingsAndMovesTheDeadlines) {
  fixture.clock->advance(60s);
  EXPECT_EQ(fixture.call("get_settings"), (Reply{true, std::string(DEFAULT_SETTINGS)}));
  // The deadline is now six minutes after creation, 60 s later than the original one.
  EXPECT_EQ(deadline(fixture), fixture.clock->monotonic_now() + 5min);
}

TEST_F(SettingsCommandsTest, SetStoresAllThreeValuesAndTheNewMinutesGovernTheDeadlines) {
  const std::string sixty = R"({"auto_lock_min":60,"clipboard_clear_s":90,"last_export":1700000000123})";
  ASSERT_EQ(fixture.call("set_settings", settings_args(sixty)), (Reply{true, "null"}));
  EXPECT_EQ(fixture.call("get_settings"), (Reply{true, sixty}));
  // The new 60 minutes apply to the very command that stores them, not just to the next one.
  EXPECT_EQ(deadline(fixture), fixture.clock->monotonic_now() + 60min);
  EXPECT_EQ(file_json(fixture), session_json(fixture));

  // 60 -> 1: the session now ends one minute after this command; last_export absent clears it.
  fixture.clock->advance(10s);
  ASSERT_EQ(fixture.call("set_settings", settings_args(R"({"auto_lock_min":1,"clipboard_clear_s":10})")),
            (Reply{true, "null"}));
  EXPECT_EQ(deadline(fixture), fixture.clock->monotonic_now() + 1min);
  // The session has a wall-clock deadline as well, and both have to move together.
  EXPECT_EQ(wall_deadline(fixture), fixture.clock->wall_now() + 1min);
  EXPECT_EQ(fixture.call("get_settings"),
            (Reply{true, R"({"auto_lock_min":1,"clipboard_clear_s":10,"last_export":null})"}));
  // The read just above renewed the deadline at the same clock time, so one minute reaches it
  // exactly and ends the session.
  fixture.clock->advance(1min);
  EXPECT_EQ(fixture.call("get_settings"), locked_reply());
}

TEST_F(SettingsCommandsTest, ValuesAreCheckedBeforeTheVaultAndABadSetChangesNothing) {
  // Both values are out of range here, and the reply names only auto_lock_min, which fixes the
  // order of the checks. The second text has just the clipboard value wrong.
  const std::string seven = settings_args(R"({"auto_lock_min":7,"clipboard_clear_s":11})");
  const std::string eleven = settings_args(R"({"auto_lock_min":5,"clipboard_clear_s":11})");
  EXPECT_EQ(fixture.call("set_settings", seven), invalid_reply("auto_lock_min must be 1, 5, 15, 30, or 60."));
  EXPECT_EQ(fixture.call("set_settings", eleven), invalid_reply("clipboard_clear_s must be 10, 20, 30, 60, or 90."));
  fixture.call("lock");
  // A bad value is reported even while the vault is locked. Only valid values get as far as the
  // locked error.
  EXPECT_EQ(fixture.call("set_settings", seven), invalid_reply("auto_lock_min must be 1, 5, 15, 30, or 60."));
  EXPECT_EQ(fixture.call("set_settings", settings_args(R"({"auto_lock_min":15,"clipboard_clear_s":30})")),
            locked_reply());
  EXPECT_EQ(fixture.call("get_settings"), locked_reply());
}

TEST_F(SettingsCommandsTest, AFailedWriteKeepsTheOldSettingsEverywhere) {
  const auto file_before = fixture.vault_bytes();
  fixture.clock->advance(60s);
  const auto before = deadline(fixture);
  Reply reply;
  {
    // Limits file sizes so that the save fails. The block ends the limit before the checks that
    // follow, and the assertion makes sure it was active, since the test would otherwise prove
    // nothing.
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.in_force());
    reply = fixture.call("set_settings", settings_args(R"({"auto_lock_min":60,"clipboard_clear_s":90})"));
  }
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(member_text(reply.json, "code"), "Io");
  EXPECT_EQ(fixture.vault_bytes(), file_before);
  EXPECT_EQ(deadline(fixture), before);
  // Comes last because reading the settings renews the deadline, which would spoil the comparison
  // before it.
  EXPECT_EQ(fixture.call("get_settings"), (Reply{true, std::string(DEFAULT_SETTINGS)}));
}

}  // namespace
}  // namespace vault::test
