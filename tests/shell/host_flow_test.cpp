/*
 * Runs JSON requests against a headless vault host and compares each reply with the exact JSON
 * text expected. The parameterised flows go through HostFlow::start, which returns either the back
 * end in this process or the host program over pipes, so both must answer alike. With manual time,
 * host.advance moves the clock and host.tick runs the periodic checks, so a test must do both
 * before a timed effect shows up as an event or a cleared clipboard. The HostProgram tests at the
 * end cover what needs a real process: end of input, start-up clean-up and exit codes.
 */
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/vault_store.hpp"
#include "shell/host_driver.hpp"
#include "support/temp_dir.hpp"
#include "support/vectors.hpp"
#include "support/case_name.hpp"

namespace vault::test {
namespace {

// Both passwords are 21 characters long, above the minimum of 12, so a refusal of either one is
// about the wrong password and not about its length.
const std::string PASSWORD_ARGS = "{\"password\":\"correct horse battery\"}";
const std::string NEW_PASSWORD_ARGS = "{\"password\":\"another long password\"}";

class HostFlow : public ::testing::TestWithParam<HostKind> {
 protected:
  // The two branches must stay equivalent: the options given to the in-process host mirror the
  // command-line flags of the program. The manual_time argument matters because host.tick and
  // host.advance are refused without it.
  std::unique_ptr<HostDriver> start(bool manual_time) {
    if (GetParam().own_program) {
      std::vector<std::string> args{"--data-dir", (dir / "data").string(), "--cheap-kdf"};
      if (manual_time) args.push_back("--manual-time");
      return std::make_unique<ProcessHost>(args);
    }
    return std::make_unique<InProcessHost>(host::HostOptions{dir / "data", manual_time, true});
  }

  // Belongs to the fixture while each host is a local of its test, so the host has ended before
  // the folder object goes away.
  TempDir dir;
};

// Walks one vault through its states. The new password is tried before the change and the old one
// after it, so each is refused once and accepted once on the same file.
TEST_P(HostFlow, CreateLockUnlockChangePassword) {
  auto host = start(/*manual_time=*/true);
  EXPECT_EQ(host->request("vault_status"), (HostReply{true, "{\"exists\":false,\"unlocked\":false}"}));
  EXPECT_EQ(host->request("create_vault", "{\"password\":\"too short\"}"),
            host_error("Invalid", "Master password must be at least 12 characters."));
  EXPECT_EQ(host->request("create_vault", PASSWORD_ARGS), OK_NULL);
  EXPECT_EQ(host->request("vault_status"), (HostReply{true, "{\"exists\":true,\"unlocked\":true}"}));
  EXPECT_EQ(host->request("lock"), OK_NULL);
  // Reading the events straight after the reply works only if the host sends the event before it
  // answers the lock: on_line stores lines in the order they arrive, and request returns as soon
  // as the reply is there.
  EXPECT_EQ(host->events(), std::vector<std::string>{LOCKED_EVENT_LINE});
  EXPECT_EQ(host->request("vault_status"), (HostReply{true, "{\"exists\":true,\"unlocked\":false}"}));
  EXPECT_EQ(host->request("unlock", NEW_PASSWORD_ARGS),
            host_error("WrongPasswordOrDamaged", "Wrong password, or the file is damaged."));
  EXPECT_EQ(host->request("unlock", PASSWORD_ARGS), OK_NULL);
  EXPECT_EQ(host->request("change_password",
                          "{\"current\":\"correct horse battery\",\"next\":\"another long password\"}"),
            OK_NULL);
  EXPECT_EQ(host->request("lock"), OK_NULL);
  EXPECT_EQ(host->request("unlock", PASSWORD_ARGS),
            host_error("WrongPasswordOrDamaged", "Wrong password, or the file is damaged."));
  EXPECT_EQ(host->request("unlock", NEW_PASSWORD_ARGS), OK_NULL);
  EXPECT_EQ(host->request("vault_status"), (HostReply{true, "{\"exists\":true,\"unlocked\":true}"}));
  // One event for each of the two lock requests; the refused unlocks add none.
  EXPECT_EQ(host->events().size(), 2u);
  EXPECT_TRUE(host->bad_lines().empty());
}

// Separates two things that happen at the idle limit of 300 s: the vault counts as locked as soon
// as the time is reached, but the event waits for a periodic check, which falls on wakes 15 and 30
// here.
TEST_P(HostFlow, IdleVaultLocksOnceWithTheEvent) {
  auto host = start(/*manual_time=*/true);
  ASSERT_EQ(host->request("create_vault", PASSWORD_ARGS), OK_NULL);
  // One second short of the limit, so the check on wake 15 finds the vault still in time.
  EXPECT_EQ(host->request("host.advance", "{\"seconds\":299}"), OK_NULL);
  EXPECT_EQ(host->request("host.tick", "{\"wakes\":15}"), OK_NULL);
  EXPECT_TRUE(host->events().empty());
  EXPECT_EQ(host->request("host.advance", "{\"seconds\":1}"), OK_NULL);
  // Now at 299 + 1 = 300 s. The status already says locked although no wake has run since, so a
  // command does not depend on the timer to refuse an expired session.
  EXPECT_EQ(host->request("vault_status"), (HostReply{true, "{\"exists\":true,\"unlocked\":false}"}));
  EXPECT_EQ(host->request("host.tick", "{\"wakes\":14}"), OK_NULL);  // the counter carries on: 29
  EXPECT_TRUE(host->events().empty());
  EXPECT_EQ(host->request("host.tick", "{\"wakes\":1}"), OK_NULL);  // 30
  EXPECT_EQ(host->events(), std::vector<std::string>{LOCKED_EVENT_LINE});
  // Wakes 31 to 75 hold three more checks, at 45, 60 and 75, and none of them may announce the
  // same lock again.
  EXPECT_EQ(host->request("host.tick", "{\"wakes\":45}"), OK_NULL);
  EXPECT_EQ(host->events().size(), 1u);
  // Activity after the lock is accepted but must not bring the session back, which the refused
  // password change then shows.
  EXPECT_EQ(host->request("activity"), OK_NULL);
  EXPECT_EQ(host->request("change_password", "{\"current\":\"correct horse battery\",\"next\":\"another long password\"}"),
            host_error("Locked", "Vault is locked."));
}

TEST_P(HostFlow, ActivityKeepsTheVaultOpen) {
  auto host = start(/*manual_time=*/true);
  ASSERT_EQ(host->request("create_vault", PASSWORD_ARGS), OK_NULL);
  // 40 rounds of 15 s make 600 s, twice the idle limit, yet no gap between two activities exceeds
  // 15 s. Activity comes before the tick, so each check sees a fresh time.
  for (int i = 0; i < 40; ++i) {
    ASSERT_EQ(host->request("host.advance", "{\"seconds\":15}"), OK_NULL);
    ASSERT_EQ(host->request("activity"), OK_NULL);
    ASSERT_EQ(host->request("host.tick", "{\"wakes\":15}"), OK_NULL);
  }
  EXPECT_TRUE(host->events().empty());
  EXPECT_EQ(host->request("vault_status"), (HostReply{true, "{\"exists\":true,\"unlocked\":true}"}));
}

TEST_P(HostFlow, CopiedFieldIsClearedAfterTheSetTime) {
  auto host = start(/*manual_time=*/true);
  ASSERT_EQ(host->request("create_vault", PASSWORD_ARGS), OK_NULL);
  const HostReply saved = host->request(
      "save_item", "{\"item\":{\"kind\":\"password\",\"title\":\"Mail\",\"username\":\"ada\",\"password\":\"s3cret-pass\"}}");
  // Only this exact refusal skips the test; any other failure to save falls through to the
  // assertion below and fails it.
  if (saved == host_error("Io", "This command is not available yet.")) GTEST_SKIP() << "item commands not built yet";
  ASSERT_TRUE(saved.ok) << saved.json;
  auto summary = core::parse_json(saved.json);
  ASSERT_TRUE(summary && summary->IsObject() && summary->HasMember("id"));
  const std::string id((*summary)["id"].GetString());
  EXPECT_EQ(host->request("copy_field", "{\"id\":\"" + id + "\",\"field\":\"password\"}"),
            (HostReply{true, "{\"clearsInSeconds\":20}"}));
  // The mark travels with the text and tells clipboard managers that honour the hint that the
  // value is secret. Text set through host.clipboard_set carries no marks.
  const HostReply marked{true, "{\"text\":\"s3cret-pass\",\"marks\":[{\"name\":\"x-kde-passwordManagerHint\",\"value\":\"secret\"}]}"};
  EXPECT_EQ(host->request("host.clipboard"), marked);
  EXPECT_EQ(host->request("host.advance", "{\"seconds\":19}"), OK_NULL);
  // At 19 of 20 s the value must survive a check. A single wake is enough to run the clipboard
  // check, unlike the idle lock, which needs a fifteenth wake.
  EXPECT_EQ(host->request("host.tick", "{\"wakes\":1}"), OK_NULL);
  EXPECT_EQ(host->request("host.clipboard"), marked);
  EXPECT_EQ(host->request("host.advance", "{\"seconds\":1}"), OK_NULL);
  EXPECT_EQ(host->request("host.tick", "{\"wakes\":1}"), OK_NULL);
  EXPECT_EQ(host->request("host.clipboard"), (HostReply{true, "{\"text\":null,\"marks\":[]}"}));
}

TEST_P(HostFlow, HostControlsAndBadRequests) {
  // Real time is chosen here so that the two manual-time controls can be seen to refuse.
  auto host = start(/*manual_time=*/false);
  EXPECT_EQ(host->request("host.clipboard"), (HostReply{true, "{\"text\":null,\"marks\":[]}"}));
  EXPECT_EQ(host->request("host.clipboard_set", "{\"text\":\"from elsewhere\"}"), OK_NULL);
  EXPECT_EQ(host->request("host.clipboard"), (HostReply{true, "{\"text\":\"from elsewhere\",\"marks\":[]}"}));
  EXPECT_EQ(host->request("host.dialog", "{\"save\":\"/tmp/x.tarvok-backup\",\"open\":null}"), OK_NULL);
  EXPECT_EQ(host->request("host.tick", "{\"wakes\":1}"), (HostReply{false, "\"host.tick needs --manual-time.\""}));
  EXPECT_EQ(host->request("host.advance", "{\"seconds\":1}"), (HostReply{false, "\"host.advance needs --manual-time.\""}));
  // Names starting with "host." are looked up among the host controls and others among the
  // commands, hence two different messages. Command names are case-sensitive. These refusals are
  // bare JSON strings, so they are not built with host_error.
  EXPECT_EQ(host->request("host.nothing"), (HostReply{false, "\"Unknown host control \\\"host.nothing\\\".\""}));
  EXPECT_EQ(host->request("Vault_status"), (HostReply{false, "\"Command \\\"Vault_status\\\" was not found.\""}));
  EXPECT_EQ(host->request("unlock", "\"correct horse battery\""),
            (HostReply{false,
                       "\"Invalid argument \\\"password\\\" for command \\\"unlock\\\": the arguments are a string, not "
                       "a JSON object.\""}));
  host->send_raw("not json");
  // Read by length: what follows a NUL is not silently dropped, the line is refused whole.
  host->send_raw(std::string("{\"id\":70,\"cmd\":\"vault_status\"}\0{\"id\":71,\"cmd\":\"lock\"}", 53));
  // A line that cannot be read has no id to answer to; on_line files a reply without an integer id
  // under -1, and that is the number to wait for.
  EXPECT_EQ(host->wait_reply(-1), (HostReply{false, "\"A request is one JSON object per line.\""}));
  // An ordinary request still gets its answer, so unreadable lines do not end the host.
  EXPECT_EQ(host->request("vault_status"), (HostReply{true, "{\"exists\":false,\"unlocked\":false}"}));
  EXPECT_TRUE(host->bad_lines().empty());
}

// The arguments reach the command as written: its own reader refuses what is not an integer.
TEST_P(HostFlow, ArgumentsArriveAsWritten) {
  auto host = start(/*manual_time=*/false);
  const std::string refusal =
      "\"Invalid argument \\\"options\\\" for command \\\"generate_password\\\": invalid type for `length`: a number, "
      "expected an integer.\"";
  // The written form decides, not the value: 8.0 and 1e1 equal the integers 8 and 10 but are
  // refused just as 16.50 is. Parsing and rewriting the arguments on the way could lose that
  // difference.
  for (const char* length : {"8.0", "1e1", "16.50"}) {
    EXPECT_EQ(host->request("generate_password", std::string("{\"options\" : {\"length\":") + length +
                                                     ",\"upper\":true,\"lower\":true,\"digits\":true,\"symbols\":false}}"),
              (HostReply{false, refusal}))
        << length;
  }
  EXPECT_TRUE(host->request("generate_password", "{\"\\u006fptions\":{\"length\":12,\"upper\":true,\"lower\":false,"
                                                 "\"digits\":false,\"symbols\":false},\"x\":[\"}\"]}")
                  .ok);
  EXPECT_TRUE(host->bad_lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostFlow,
                         ::testing::Values(HostKind{"InProcess", false}, HostKind{"OwnProgram", true}),
                         vault::test::CaseName{});

// Neither request is waited for before stdin closes. close_and_wait joins the reader thread first,
// so both replies are already stored when wait_reply looks for them.
TEST(HostProgram, EndOfInputAnswersEveryRequestThenExits) {
  TempDir dir;
  ProcessHost host({"--data-dir", (dir / "data").string(), "--cheap-kdf"});
  const long long created = host.post("create_vault", PASSWORD_ARGS);
  const long long status = host.post("vault_status");
  EXPECT_EQ(host.close_and_wait(), 0);
  EXPECT_EQ(host.wait_reply(created), OK_NULL);
  EXPECT_TRUE(host.wait_reply(status).ok);
  EXPECT_TRUE(core::vault_exists(dir / "data"));
}

TEST(HostProgram, StartRemovesTheTemporaryFilesOfInterruptedSavesAndNothingElse) {
  TempDir dir;
  std::filesystem::create_directories(dir / "data");
  // The first two names have six characters after ".tmp" and are removed; ".tmpAbc12" has five and
  // must stay, as must the unrelated file.
  for (const char* name : {".tmpAbc123", ".tmpQ9q9Q9", ".tmpAbc12", "notes.txt"}) {
    test::write_file_bytes(dir / "data" / name, {1, 2, 3});
  }
  ProcessHost host({"--data-dir", (dir / "data").string(), "--cheap-kdf"});
  // Waiting for a reply makes sure the host has started before the folder is listed. The leftovers
  // do not count as a vault.
  EXPECT_EQ(host.request("vault_status"), (HostReply{true, "{\"exists\":false,\"unlocked\":false}"}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "data")) names.push_back(entry.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".tmpAbc12", "notes.txt"}));
  EXPECT_EQ(host.close_and_wait(), 0);
}

TEST(HostProgram, RefusesAMissingDataFolder) {
  ProcessHost host({"--manual-time"});
  // Status 2 is the host's own refusal; a program that could not be started would give 127, and
  // one ended by a signal -1.
  EXPECT_EQ(host.close_and_wait(), 2);
}

}  // namespace
}  // namespace vault::test
