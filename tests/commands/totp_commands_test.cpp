/*
 * Tests storing, removing and using one-time code settings on vault items, and parsing such a
 * setting without a vault. The vault tests share a set-up with one login and one contact, then let
 * 90 s pass so that changed timestamps and deadlines become visible. After a successful change
 * they compare the reply, the session and the file; after a refusal they check that session and
 * file are as before. None of these commands renews the session's deadline, which the tests
 * compare or let run out.
 */
#include "commands/totp_commands.hpp"

#include <gtest/gtest.h>

#include <string>

#include "commands/item_helpers.hpp"
#include "tools/totp.hpp"
#include "support/case_name.hpp"

namespace vault::test {
namespace {

using namespace std::chrono_literals;

// The algorithm, digits and period all differ from the defaults SHA1, 6 and 30, so a value that
// was ignored or not reset shows up.
constexpr std::string_view SHA256_URI =
    "otpauth://totp/ACME:jo?secret=JBFHX9CSUMMI2IFV&algorithm=SHA256&digits=8&period=60&issuer=ACME";

// Both values go through JSON quoting, so inputs with line breaks or quotes can be passed as they
// are.
std::string totp_args(std::string_view id, std::string_view input) {
  return "{\"id\":" + json_quoted(id) + ",\"uriOrSecret\":" + json_quoted(input) + "}";
}

class TotpCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.create_vault();
    // The login has to be added first, because stored_login reads the first item of the payload.
    login = add(fixture, login_json("Mail"));
    contact = add(fixture, R"({"kind":"contact","name":"Ada"})");
    fixture.clock->advance(90s);
  }

  // Returns a reference into the open session. It is good only while that session exists, and the
  // first item must be a login or std::get throws. Fetch it again after a command that changes the
  // item.
  [[nodiscard]] const core::Password& stored_login() {
    return std::get<core::Password>(fixture.state->session.value->payload.items.front().data);
  }
  // Milliseconds since the Unix epoch, the form in which replies give the "updated" time.
  [[nodiscard]] std::int64_t now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(fixture.clock->wall_now().time_since_epoch()).count();
  }

  AppFixture fixture;
  std::string login, contact;
};

TEST_F(TotpCommandsTest, SetFromAUriSavesItWithoutMovingTheDeadlines) {
  const auto before = deadline(fixture);
  // Spaces in front and a line break behind imitate pasted text. The command has to trim them
  // before it recognises the URI.
  const Reply reply = fixture.call("set_totp", totp_args(login, std::string("  ") + std::string(SHA256_URI) + "\n"));
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(member_json(reply.json, "has_totp"), "true");
  EXPECT_EQ(member_text(reply.json, "totp_issuer"), "ACME");
  EXPECT_EQ(member_text(reply.json, "totp_account"), "jo");
  // The reply describes the setting but must not give out the secret itself.
  EXPECT_EQ(reply.json.find("JBFHX9CSUMMI2IFV"), std::string::npos);
  EXPECT_EQ(member_json(reply.json, "updated"), std::to_string(now_ms()));
  ASSERT_TRUE(stored_login().totp);
  EXPECT_EQ(stored_login().totp->algorithm, core::TotpAlgorithm::Sha256);
  EXPECT_EQ(stored_login().totp->digits, 8);
  // Storing the setting must leave the login's other data, here its password, as it was.
  EXPECT_EQ(stored_login().password.view(), "pw-1");
  EXPECT_EQ(deadline(fixture), before);
  EXPECT_EQ(file_json(fixture), session_json(fixture));
  // The file keeps the session's own costs, not the defaults.
  EXPECT_EQ(fixture.vault_header().kdf, CHEAP_KDF);
}

// The URI's values must not leak into the new setting: SHA256, 8 digits and 60 s go back to SHA1,
// 6 and 30, and issuer and account disappear. The secret is trimmed and stored in upper case.
TEST_F(TotpCommandsTest, SetFromABareSecretReplacesTheEarlierSettingWithTheDefaults) {
  ASSERT_TRUE(fixture.call("set_totp", totp_args(login, SHA256_URI)).ok);
  const Reply reply = fixture.call("set_totp", totp_args(login, " gezdgnbvgy3tqojq "));
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(member_json(reply.json, "has_totp"), "true");
  // A missing issuer is left out of the item's reply, not sent as null.
  EXPECT_EQ(member_json(reply.json, "totp_issuer"), "<absent>");
  const auto& totp = *stored_login().totp;
  EXPECT_EQ(totp.secret.view(), "GEZDGNBVGY3TQOJQ");
  EXPECT_FALSE(totp.issuer || totp.account);
  EXPECT_EQ(totp.algorithm, core::TotpAlgorithm::Sha1);
  EXPECT_EQ(totp.digits, 6);
  EXPECT_EQ(totp.period, 30u);
}

TEST_F(TotpCommandsTest, RemoveDropsTheSettingAndAlsoRewritesALoginWithout) {
  ASSERT_TRUE(fixture.call("set_totp", totp_args(login, SHA256_URI)).ok);
  // The first round removes the setting and the second finds none. Both must succeed and write a
  // new time, and the one-second step makes the second time differ from the first.
  for (int round = 0; round < 2; ++round) {
    fixture.clock->advance(1s);
    const auto before = deadline(fixture);
    const Reply reply = fixture.call("remove_totp", id_args(login));
    ASSERT_TRUE(reply.ok) << reply.json;
    EXPECT_EQ(member_json(reply.json, "has_totp"), "false");
    EXPECT_EQ(member_json(reply.json, "updated"), std::to_string(now_ms()));
    EXPECT_FALSE(stored_login().totp);
    EXPECT_EQ(deadline(fixture), before);
    EXPECT_EQ(file_json(fixture), session_json(fixture));
  }
}

TEST_F(TotpCommandsTest, CodeIsTheCodeAtTheWallClockAndChangesNothing) {
  ASSERT_TRUE(fixture.call("set_totp", totp_args(login, SHA256_URI)).ok);
  const auto before = deadline(fixture);
  const auto file_before = fixture.vault_bytes();
  const Reply reply = fixture.call("generate_totp_code", id_args(login));
  const auto seconds = tools::unix_seconds_of(fixture.clock->wall_now());
  // The expected code is computed from the stored setting and the same standing clock, so the test
  // cannot slip into the next period between the two calculations. It checks agreement with the
  // generator, not a fixed code.
  auto expected = tools::generate_code(*stored_login().totp, *seconds);
  ASSERT_TRUE(expected);
  EXPECT_EQ(reply, (Reply{true, std::string(tools::encode_totp_code(std::move(*expected)).view())}));
  EXPECT_EQ(member_json(reply.json, "period"), "60");
  EXPECT_EQ(deadline(fixture), before);
  EXPECT_EQ(fixture.vault_bytes(), file_before);
}

struct TotpErrorCase {
  const char* name;
  std::string command;
  std::string args;  // "{LOGIN}" and "{CONTACT}" stand for the ids
  std::string message;
};

// Takes its set-up from the vault fixture and only the parameter interface from GoogleTest.
// TestWithParam would bring in a second Test base class.
class TotpErrors : public TotpCommandsTest, public ::testing::WithParamInterface<TotpErrorCase> {};

TEST_P(TotpErrors, AreAnsweredInOrderAndChangeNothing) {
  const TotpErrorCase& c = GetParam();
  std::string args = c.args;
  // The ids exist only once the set-up has run, after the table of cases was written, so the marks
  // are replaced here. Arguments without a mark stay unchanged.
  for (const auto& [mark, id] : {std::pair{std::string("{LOGIN}"), login}, std::pair{std::string("{CONTACT}"), contact}}) {
    if (const auto at = args.find(mark); at != std::string::npos) args.replace(at, mark.size(), id);
  }
  const std::string before = session_json(fixture);
  const auto file_before = fixture.vault_bytes();
  EXPECT_EQ(fixture.call(c.command, args), invalid_reply(c.message));
  EXPECT_EQ(session_json(fixture), before);
  EXPECT_EQ(fixture.vault_bytes(), file_before);
}

// The cases fix the order of the checks: the form of the id, then the input, then the lookup, then
// the item's kind. With id "x" and input "!" the id is reported; with a well-formed unknown id and
// input "1" it is the secret. The lookup and kind cases use a valid secret, so nothing earlier can
// refuse them.
INSTANTIATE_TEST_SUITE_P(
    Cases, TotpErrors,
    ::testing::Values(
        TotpErrorCase{"SetMalformedId", "set_totp", totp_args("x", "!"), "Invalid UUID."},
        TotpErrorCase{"SetInputBeforeLookup", "set_totp", totp_args(UNKNOWN_ITEM_ID, "1"),
                      "Invalid TOTP secret: Invalid Base32 secret: Invalid Base32 character '1'"},
        TotpErrorCase{"SetBlankInput", "set_totp", totp_args("{LOGIN}", "   "),
                      "Invalid TOTP secret: Invalid secret length: secret cannot be empty"},
        TotpErrorCase{"SetBadUri", "set_totp", totp_args("{LOGIN}", "otpauth://hotp/x?secret=AA"),
                      "Invalid otpauth URI: URI must begin with 'otpauth://totp/'"},
        TotpErrorCase{"SetUnknownItem", "set_totp", totp_args(UNKNOWN_ITEM_ID, "JBSWY3DP"), "Item not found."},
        TotpErrorCase{"SetOnContact", "set_totp", totp_args("{CONTACT}", "JBSWY3DP"), "Only password items support TOTP."},
        TotpErrorCase{"RemoveMalformedId", "remove_totp", id_args("x"), "Invalid UUID."},
        TotpErrorCase{"RemoveUnknownItem", "remove_totp", id_args(UNKNOWN_ITEM_ID), "Item not found."},
        TotpErrorCase{"RemoveOnContact", "remove_totp", id_args("{CONTACT}"), "Only password items support TOTP."},
        TotpErrorCase{"CodeMalformedId", "generate_totp_code", id_args("x"), "Invalid UUID."},
        TotpErrorCase{"CodeUnknownItem", "generate_totp_code", id_args(UNKNOWN_ITEM_ID), "Item not found."},
        TotpErrorCase{"CodeOnContact", "generate_totp_code", id_args("{CONTACT}"), "Only password items support TOTP."},
        TotpErrorCase{"CodeWithoutSetting", "generate_totp_code", id_args("{LOGIN}"),
                      "Item does not have TOTP configured."}),
    vault::test::CaseName{});

// The lock is checked even before the form of the id. These same arguments give "Invalid UUID."
// when the vault is open.
TEST_F(TotpCommandsTest, LockedVaultAnswersLockedBeforeTheId) {
  fixture.call("lock");
  EXPECT_EQ(fixture.call("set_totp", totp_args("x", "!")), locked_reply());
  EXPECT_EQ(fixture.call("remove_totp", id_args("x")), locked_reply());
  EXPECT_EQ(fixture.call("generate_totp_code", id_args("x")), locked_reply());
}

TEST_F(TotpCommandsTest, CodeCallsAloneDoNotKeepTheVaultOpen) {
  ASSERT_TRUE(fixture.call("set_totp", totp_args(login, SHA256_URI)).ok);
  // Each call succeeds inside the five minutes, and the four steps of 50 s add 200 s to the 90 s
  // from the set-up. Had any of the calls renewed the deadline, the last one would still find the
  // vault open.
  for (int i = 0; i < 4; ++i) {
    fixture.clock->advance(50s);
    ASSERT_TRUE(fixture.call("generate_totp_code", id_args(login)).ok);
  }
  // The deadlines were last moved by save_item, 290 s ago; reaching 300 s expires the session.
  fixture.clock->advance(10s);
  EXPECT_EQ(fixture.call("generate_totp_code", id_args(login)), locked_reply());
}

struct UriCase {
  const char* name;
  std::string input;
  Reply expected;
};

class ParseTotpUri : public ::testing::TestWithParam<UriCase> {};

TEST_P(ParseTotpUri, NeedsNoVault) {
  // Runs without registered state, so parsing has to work before a vault exists.
  AppFixture fixture(CHEAP_KDF, 1, /*register_state=*/false);
  EXPECT_EQ(fixture.call("parse_totp_uri", "{\"uri\":" + json_quoted(GetParam().input) + "}"), GetParam().expected);
}

// Replies are compared as exact text: the bare secret gives "SHA1" and the URI "Sha256", and here
// a missing issuer or account is sent as null. The error prefix for a bare secret also differs
// from the one that set_totp uses.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTotpUri,
    ::testing::Values(
        UriCase{"BareLowerCaseSecret", " jbswy3dpehpk3pxp ",
                Reply{true, R"({"issuer":null,"account":null,"algorithm":"SHA1","digits":6,"period":30,"valid":true})"}},
        UriCase{"UriWithSha256", std::string(SHA256_URI),
                Reply{true, R"({"issuer":"ACME","account":"jo","algorithm":"Sha256","digits":8,"period":60,"valid":true})"}},
        UriCase{"BadBareSecret", "0000", invalid_reply("Invalid secret: Invalid Base32 secret: Invalid Base32 character '0'")},
        UriCase{"EmptyText", "  ", invalid_reply("Invalid secret: Invalid secret length: secret cannot be empty")},
        UriCase{"UriWithoutSecret", "otpauth://totp/x?issuer=A",
                invalid_reply("Invalid otpauth URI: Missing required 'secret' query parameter")}),
    vault::test::CaseName{});

}  // namespace
}  // namespace vault::test
