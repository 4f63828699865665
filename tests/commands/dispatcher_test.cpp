/*
 * Sends commands by name with JSON arguments through the dispatcher and checks the single reply
 * that comes back, success or error. AppFixture supplies the application state, clock and worker
 * pools; its send returns a future, and its call gives the finished reply. The tests cover name
 * lookup, the order in which arguments, state and session are consulted, and requests that
 * overlap. Those that inspect the session hold its mutex while doing so.
 */
#include "commands/dispatcher.hpp"

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/app_fixture.hpp"
#include "commands/item_helpers.hpp"
#include "support/case_name.hpp"

namespace vault::commands {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;
using test::Reply;

TEST(CommandNames, AreTheTwentyFourOfTheChannelInOrder) {
  const std::vector<std::string_view> expected{
      "vault_status", "create_vault",   "unlock",          "lock",          "change_password",    "activity",
      "list_items",   "get_item",       "list_templates",  "reveal_field",  "delete_item",        "copy_field",
      "save_item",    "set_totp",       "remove_totp",     "generate_totp_code", "parse_totp_uri", "generate_password",
      "audit_vault",  "get_settings",   "set_settings",    "export_backup", "choose_backup",      "import_backup"};
  // Vector equality compares order as well as content, so moving a name fails here just as adding
  // or removing one does.
  EXPECT_EQ(std::vector<std::string_view>(COMMAND_NAMES.begin(), COMMAND_NAMES.end()), expected);
}

// Returning true means only that the name is known. With "{}" many commands fail for a missing
// key, and that error counts as their one reply.
TEST(Dispatch, EveryNameIsHandledAndAnsweredExactlyOnce) {
  AppFixture fixture;
  std::vector<std::shared_ptr<std::atomic<int>>> replies;
  for (std::string_view name : COMMAND_NAMES) {
    // The counter is shared with the callback because a task may answer after this loop iteration
    // has ended, and atomic because the answer may come from a pool thread.
    auto count = std::make_shared<std::atomic<int>>(0);
    replies.push_back(count);
    EXPECT_TRUE(dispatch_command(fixture.app, CommandRequest{std::string(name), core::SecretString("{}"),
                                                             [count](bool, core::SecretString) { ++*count; }}))
        << name;
  }
  fixture.pools->join();  // every task has run to its reply
  // The counters were added in COMMAND_NAMES order, so the same index serves both. A 0 would be a
  // lost reply and a 2 a double one.
  for (std::size_t i = 0; i < COMMAND_COUNT; ++i) EXPECT_EQ(replies[i]->load(), 1) << COMMAND_NAMES[i];
}

TEST(Dispatch, NamesDifferingInCaseOrBlanksAreUnknown) {
  AppFixture fixture;
  for (std::string name : {"Lock", "LOCK", "lock ", " lock", "lock\n", "vault-status", "", "host.clipboard"}) {
    bool replied = false;
    // For an unknown name the dispatcher returns false and leaves the reply callback unused. The
    // caller has to answer, as the fixture's path below does with the "was not found" sentence.
    EXPECT_FALSE(dispatch_command(fixture.app, CommandRequest{name, core::SecretString("{}"), [&](bool, core::SecretString) { replied = true; }}));
    EXPECT_FALSE(replied);
    // The name is quoted inside a JSON string, so the newline in "lock\n" must come back as a
    // backslash and an n. The other names need no escaping.
    EXPECT_EQ(fixture.call(name), (Reply{false, "\"Command \\\"" + std::string(name == "lock\n" ? "lock\\n" : name) +
                                                    "\\\" was not found.\""}))
        << name;
  }
}

TEST(Dispatch, UnknownNameThatIsNotUtf8StillGetsValidJson) {
  AppFixture fixture;
  // The byte 0xFF can't occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, so the
  // sentence stays valid JSON text.
  EXPECT_EQ(fixture.call("lo\xff"), (Reply{false, "\"Command \\\"lo\xEF\xBF\xBD\\\" was not found.\""}));
}

// The window's handler refuses what is not an object before it looks the name up, with the
// sentence the page's bridge uses; an object goes on to the command.
TEST(Dispatch, WindowHandlerRefusesArgumentsThatAreNotAnObject) {
  AppFixture fixture;
  const platform::CommandHandler window = make_command_handler(fixture.app, ArgumentsForm::ObjectOnly);
  const auto call = [&](std::string command, std::string args) {
    // The promise carries the reply over from whichever thread answers. The callback holds it by
    // reference, which works because get() below keeps this frame alive until the value is set.
    std::promise<Reply> promise;
    auto future = promise.get_future();
    window(std::move(command), core::SecretString(args),
           [&promise](bool ok, core::SecretString json) { promise.set_value(Reply{ok, std::string(json.view())}); });
    return future.get();
  };
  for (std::string args : {"", "[]", "\"{}\"", "null", "7", "\x01 not json", "{\"a\":1"}) {
    EXPECT_EQ(call("unlock", args),
              (Reply{false, "\"Invalid arguments for command unlock: expected an object.\""}))
        << args;
    // An unknown name gets the same refusal as a known one, which shows that the shape check comes
    // before the lookup.
    EXPECT_EQ(call("no_such_command", args),
              (Reply{false, "\"Invalid arguments for command no_such_command: expected an object.\""}))
        << args;
  }
  EXPECT_EQ(call("no_such_command", "{}"), (Reply{false, "\"Command \\\"no_such_command\\\" was not found.\""}));
  // Blanks around the object are accepted, and the request reaches the command.
  EXPECT_EQ(call("vault_status", " {} "), (Reply{true, "{\"exists\":false,\"unlocked\":false}"}));
}

// The sentence is held as plain text; the test turns it into a JSON string before comparing.
struct BadInput {
  const char* name;
  std::string command;
  std::string args;
  std::string sentence;
};

class BadArguments : public ::testing::TestWithParam<BadInput> {};

// With a session unlocked and its lock held by the test, a bad request is still answered: it
// takes no lock, runs no body and moves no deadline.
TEST_P(BadArguments, AreAnsweredWithTheChannelSentenceWithoutTouchingTheSession) {
  AppFixture fixture;
  fixture.create_vault();
  core::Clock::MonotonicTime deadline;
  {
    // The deadline is read in its own scope, so the mutex is free again before the test takes it a
    // second time.
    std::lock_guard lock(fixture.state->session.mutex);
    deadline = fixture.state->session.value->deadline;
  }
  // Moves time on so that a refreshed deadline would differ from the recorded one. Without this
  // step a command that wrongly extended the session could go unnoticed.
  fixture.clock->advance(10s);
  const auto file_before = fixture.vault_bytes();
  Reply reply;
  {
    // Holding the mutex while the request runs turns any use of the session lock into a visible
    // failure: the request would block, and the bounded wait below would report it instead of
    // hanging.
    std::lock_guard lock(fixture.state->session.mutex);
    auto future = fixture.send(GetParam().command, GetParam().args);
    ASSERT_EQ(future.wait_for(30s), std::future_status::ready) << "the request waited for the session lock";
    reply = future.get();
  }
  // Escapes the sentence as the channel does, so "id" in the table becomes \"id\" in the expected
  // reply.
  core::JsonWriter expected;
  expected.string(GetParam().sentence);
  EXPECT_EQ(reply, (Reply{false, std::string(expected.view())}));
  std::lock_guard lock(fixture.state->session.mutex);
  ASSERT_TRUE(fixture.state->session.value);
  EXPECT_EQ(fixture.state->session.value->deadline, deadline);
  // Identical bytes show that the refused request wrote nothing to the vault file, and the zero
  // below that it did not lock the session.
  EXPECT_EQ(fixture.vault_bytes(), file_before);
  EXPECT_EQ(fixture.locked_events(), 0u);
}

// A missing key, a null and a wrong type each have their own sentence, and when both keys are
// absent the first one read is named: "current" before "next", "id" before "uriOrSecret".
// NulAfterTheObject passes the length 39 explicitly, 36 bytes of object, the NUL and "{}", since a
// string built from the bare literal would stop at the NUL and look valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArguments,
    ::testing::Values(
        BadInput{"GetItemWithoutId", "get_item", "{}",
                 "Invalid argument \"id\" for command \"get_item\": the key is missing."},
        BadInput{"GetItemWithNumberId", "get_item", "{\"id\":7}",
                 "Invalid argument \"id\" for command \"get_item\": invalid type for `id`: an integer, expected a "
                 "string."},
        BadInput{"UnlockWithNullPassword", "unlock", "{\"password\":null}",
                 "Invalid argument \"password\" for command \"unlock\": invalid type for `password`: null, expected a "
                 "string."},
        BadInput{"CreateVaultWithObjectPassword", "create_vault", "{\"password\":{}}",
                 "Invalid argument \"password\" for command \"create_vault\": invalid type for `password`: an "
                 "object, expected a string."},
        BadInput{"RawBytes", "unlock", "\x01\x02 not json",
                 "Invalid argument \"password\" for command \"unlock\": the arguments are raw bytes, not a JSON "
                 "object."},
        BadInput{"NulAfterTheObject", "unlock", std::string("{\"password\":\"correct horse battery\"}\0{}", 39),
                 "Invalid argument \"password\" for command \"unlock\": the arguments are raw bytes, not a JSON "
                 "object."},
        BadInput{"ArgumentsNotAnObject", "unlock", "[\"correct horse battery\"]",
                 "Invalid argument \"password\" for command \"unlock\": the arguments are an array, not a JSON "
                 "object."},
        BadInput{"RepeatedKey", "unlock", "{\"password\":\"a\",\"password\":\"b\"}",
                 "Invalid argument \"password\" for command \"unlock\": duplicate field `password`."},
        BadInput{"KeyInOtherCase", "unlock", "{\"Password\":\"correct horse battery\"}",
                 "Invalid argument \"password\" for command \"unlock\": the key is missing."},
        BadInput{"ChangePasswordWithoutNext", "change_password", "{\"current\":\"correct horse battery\"}",
                 "Invalid argument \"next\" for command \"change_password\": the key is missing."},
        BadInput{"ChangePasswordWithNeitherKeyNamesCurrent", "change_password", "{}",
                 "Invalid argument \"current\" for command \"change_password\": the key is missing."},
        BadInput{"SetTotpWithNeitherKeyNamesId", "set_totp", "{}",
                 "Invalid argument \"id\" for command \"set_totp\": the key is missing."},
        BadInput{"SetTotpWithSnakeCaseKey", "set_totp", "{\"id\":\"x\",\"uri_or_secret\":\"JBSWY3DP\"}",
                 "Invalid argument \"uriOrSecret\" for command \"set_totp\": the key is missing."},
        BadInput{"RevealFieldWithoutField", "reveal_field", "{\"id\":\"x\"}",
                 "Invalid argument \"field\" for command \"reveal_field\": the key is missing."},
        BadInput{"SaveItemWithTextItem", "save_item", "{\"item\":\"x\"}",
                 "Invalid argument \"item\" for command \"save_item\": invalid type: a string, expected an object."},
        BadInput{"SetSettingsWithoutSettings", "set_settings", "{}",
                 "Invalid argument \"settings\" for command \"set_settings\": the key is missing."},
        BadInput{"GeneratePasswordWithNullOptions", "generate_password", "{\"options\":null}",
                 "Invalid argument \"options\" for command \"generate_password\": invalid type: null, expected an "
                 "object."},
        BadInput{"ImportBackupWithoutPassword", "import_backup", "{}",
                 "Invalid argument \"password\" for command \"import_backup\": the key is missing."},
        BadInput{"UnknownCommand", "unlock_vault", "{}", "Command \"unlock_vault\" was not found."}),
    vault::test::CaseName{});

TEST(Dispatch, CommandWithoutArgumentsIgnoresWhateverItIsSent) {
  AppFixture fixture;
  fixture.create_vault();
  EXPECT_EQ(fixture.call("lock", "{\"force\":true,\"x\":[1,2]}"), (Reply{true, "null"}));
  // Text that isn't JSON still succeeds here, because this command reads no arguments and the
  // fixture's path doesn't apply the object check of the window handler. The false also confirms
  // that the lock above took effect.
  EXPECT_EQ(fixture.call("vault_status", "not even json"), (Reply{true, "{\"exists\":true,\"unlocked\":false}"}));
}

// An unread key is tolerated whatever its value, unlike a repeated key that is read, which is
// refused.
TEST(Dispatch, UnknownKeysBesideTheReadOnesAreIgnored) {
  AppFixture fixture;
  EXPECT_EQ(fixture.call("create_vault", "{\"password\":\"correct horse battery\",\"extra\":null}"),
            (Reply{true, "null"}));
}

TEST(Dispatch, WithoutARegisteredStateTheCommandNamesTheState) {
  // vault_status reads no arguments, so it gets as far as the state lookup and fails there. unlock
  // fails earlier, on its missing password, and so doesn't mention the state.
  AppFixture fixture(test::CHEAP_KDF, 2, /*register_state=*/false);
  EXPECT_EQ(fixture.call("vault_status"),
            (Reply{false, "\"The application state is not available yet for command \\\"vault_status\\\".\""}));
  // Arguments are read first.
  EXPECT_EQ(fixture.call("unlock"),
            (Reply{false, "\"Invalid argument \\\"password\\\" for command \\\"unlock\\\": the key is missing.\""}));
}

TEST(Dispatch, TwoCreateVaultsAtOnceBothGetRepliesAndOneWins) {
  AppFixture fixture;
  auto first = fixture.send("create_vault", AppFixture::password_args(test::PASSWORD));
  auto second = fixture.send("create_vault", AppFixture::password_args(test::OTHER_PASSWORD));
  // Either request may win, so both outcomes are accepted below. What may not happen is two
  // successes, where the second would overwrite the first vault.
  std::vector<Reply> replies{AppFixture::wait(first), AppFixture::wait(second)};
  const Reply created{true, "null"};
  const Reply exists{false, "{\"code\":\"VaultExists\",\"message\":\"A vault already exists.\"}"};
  EXPECT_TRUE((replies[0] == created && replies[1] == exists) || (replies[0] == exists && replies[1] == created))
      << replies[0].json << " / " << replies[1].json;
  // The vault on disk is the one whose session is open: its key opens the file.
  std::lock_guard lock(fixture.state->session.mutex);
  ASSERT_TRUE(fixture.state->session.value);
  // Catches a mixed result in which one request wrote the file and the other opened the session:
  // the session's key would then fail to open the file.
  EXPECT_TRUE(core::open_vault(fixture.vault_bytes(), fixture.state->session.value->vault_key));
}

// Guards against a lost update, where both saves start from the same vault content and the later
// write drops the earlier item.
TEST(Dispatch, TwoSaveItemsAtOnceAreBothStoredAndListed) {
  AppFixture fixture;
  fixture.create_vault();
  auto first = fixture.send("save_item", R"({"item":{"kind":"contact","name":"Ada"}})");
  auto second = fixture.send("save_item", R"({"item":{"kind":"contact","name":"Grace"}})");
  const Reply first_reply = AppFixture::wait(first);
  const Reply second_reply = AppFixture::wait(second);
  ASSERT_TRUE(first_reply.ok) << first_reply.json;
  ASSERT_TRUE(second_reply.ok) << second_reply.json;
  const std::string first_id = test::member_text(first_reply.json, "id");
  const std::string second_id = test::member_text(second_reply.json, "id");
  EXPECT_NE(first_id, second_id);

  // Neither save overwrote the other: both are listed, and both are in the file.
  const Reply listed = fixture.call("list_items");
  ASSERT_TRUE(listed.ok) << listed.json;
  for (const auto& id : {first_id, second_id}) {
    // The id is searched with its quotes, so it can't match as part of a longer string.
    EXPECT_NE(listed.json.find("\"" + id + "\""), std::string::npos) << id << " not in " << listed.json;
  }
  // The listing alone might reflect only what is in memory; looking in the file shows that both
  // items were stored.
  const std::string stored = test::file_json(fixture);
  EXPECT_NE(stored.find("\"Ada\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("\"Grace\""), std::string::npos) << stored;
}

TEST(Dispatch, ManyRequestsAtOnceEachGetTheirOwnReply) {
  AppFixture fixture;
  fixture.create_vault();
  std::vector<std::future<Reply>> futures;
  // All 64 requests are sent before the first wait, so they can overlap. Odd positions ask for the
  // status and even ones for the activity, whose replies differ.
  for (int i = 0; i < 64; ++i) {
    futures.push_back(fixture.send(i % 2 ? "vault_status" : "activity"));
  }
  for (int i = 0; i < 64; ++i) {
    // Replies are checked in sending order, whatever order they finish in. If futures[3] received
    // the answer meant for futures[4], it would hold null instead of the status object.
    EXPECT_EQ(AppFixture::wait(futures[i]),
              i % 2 ? (Reply{true, "{\"exists\":true,\"unlocked\":true}"}) : (Reply{true, "null"}));
  }
}

}  // namespace
}  // namespace vault::commands
