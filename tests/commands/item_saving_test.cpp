/*
 * Checks what save_item stores, keeps, removes and refuses, for new items and for changes to
 * existing ones. Tests send JSON through the fixture and then read the live session, the raw file
 * bytes or the file opened again. Refusals and failed writes are compared with a snapshot taken
 * beforehand, deadlines included, so a half-applied change would show. Cases that carry two faults
 * at once fix which check comes first. One test at the end covers non_blank directly.
 */
#include "commands/item_saving.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/item_helpers.hpp"
#include "core/item_id.hpp"
#include "core/session.hpp"
#include "support/case_name.hpp"

namespace vault::test {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view TOTP_URI = "otpauth://totp/Example:ada?secret=JBFHX9CSUMMI2IFV&issuer=Example";

class SaveItemTest : public ::testing::Test {
 protected:
  void SetUp() override { fixture.create_vault(); }

  // Now in milliseconds on the fixture's wall clock.
  [[nodiscard]] std::int64_t now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(fixture.clock->wall_now().time_since_epoch()).count();
  }

  // Compares formatted ids, so the argument must be in the lower-case hyphenated form that replies
  // use. An unknown id records a failure and gives the first item, which needs a vault that is not
  // empty. The reference points into the live payload, so tests fetch it again after each save.
  [[nodiscard]] const core::Item& stored(const std::string& id) {
    const auto& items = fixture.state->session.value->payload.items;
    for (const auto& item : items) {
      if (core::format_item_id(item.id) == id) return item;
    }
    ADD_FAILURE() << "no item " << id;
    return items.front();
  }
  [[nodiscard]] const core::Password& stored_login(const std::string& id) {
    return std::get<core::Password>(stored(id).data);
  }

  // Checks that a failed save changed nothing: session, file and deadlines.
  void expect_refused(std::string_view item_json, const Reply& expected) {
    const std::string before = session_json(fixture);
    // Raw bytes are stricter than the decoded payload: a rewrite with the same content would still
    // change them, because each write uses a fresh nonce.
    const auto file_before = fixture.vault_bytes();
    const auto moved = deadline(fixture);
    // Without this step a deadline that was moved would equal the old one and go unnoticed.
    fixture.clock->advance(30s);
    EXPECT_EQ(save(fixture, item_json), expected) << item_json;
    EXPECT_EQ(session_json(fixture), before);
    EXPECT_EQ(fixture.vault_bytes(), file_before);
    EXPECT_EQ(deadline(fixture), moved);
  }

  AppFixture fixture;
};

TEST_F(SaveItemTest, NewItemGetsAVersion4IdAndTimestampsAndIsAppendedToSessionAndFile) {
  const std::string first = add(fixture, login_json("First"));
  // Separates the two saves, so timestamps taken from the first item would not match now_ms().
  fixture.clock->advance(1500ms);
  const Reply reply = save(fixture, login_json("Second"));
  ASSERT_TRUE(reply.ok) << reply.json;
  const std::string id = member_text(reply.json, "id");
  const auto parsed = core::try_parse_item_id(id);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(core::format_item_id(*parsed), id);  // lower-case hyphenated
  // The high half of byte 6 holds the UUID version, here 4. The top two bits of byte 8 hold the
  // variant, binary 10, so that byte lies between 0x80 and 0xBF.
  EXPECT_EQ(parsed->bytes[6] >> 4, 4);
  EXPECT_EQ(parsed->bytes[8] & 0xC0, 0x80);
  EXPECT_NE(id, first);
  EXPECT_EQ(member_json(reply.json, "updated"), std::to_string(now_ms()));
  EXPECT_EQ(stored(id).created, now_ms());
  EXPECT_EQ(stored(id).updated, now_ms());
  EXPECT_EQ(core::format_item_id(fixture.state->session.value->payload.items.back().id), id);
  EXPECT_EQ(file_json(fixture), session_json(fixture));
  EXPECT_EQ(deadline(fixture), fixture.clock->monotonic_now() + 5min);
}

TEST_F(SaveItemTest, ChangeKeepsIdCreatedAndPlaceAndSetsUpdatedEvenWhenNothingChanged) {
  const std::string a = add(fixture, login_json("A"));
  const std::string b = add(fixture, login_json("B"));
  // Copied before the change, since the item it comes from is about to be updated.
  const auto created = stored(a).created;
  const auto file_before = fixture.vault_bytes();
  // Moves the clock away from the creation time, so keeping "created" and renewing "updated" can
  // be told apart.
  fixture.clock->advance(10s);
  std::string upper = a;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The title and username are the stored ones and the password is left out, which keeps it, so
  // this save changes no content. The upper-case id must still find the item, and the reply gives
  // it in lower case.
  const Reply reply = save(fixture, R"({"kind":"password","id":")" + upper + R"(","title":"A","username":"ada"})");
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(member_text(reply.json, "id"), a);
  EXPECT_EQ(stored(a).created, created);
  EXPECT_EQ(stored(a).updated, now_ms());
  // Index 0 shows that the item was changed in place and not removed and appended behind the other
  // one.
  EXPECT_EQ(core::format_item_id(fixture.state->session.value->payload.items[0].id), a);
  EXPECT_EQ(core::format_item_id(fixture.state->session.value->payload.items[1].id), b);
  EXPECT_NE(fixture.vault_bytes(), file_before);  // rewritten under a fresh nonce
  EXPECT_EQ(file_json(fixture), session_json(fixture));
}

TEST_F(SaveItemTest, LoginTextsAreStoredAsSentExceptTheTrimmedTitle) {
  // Every text has spaces on both sides, so trimming applied to a field other than the title would
  // show.
  const std::string id = add(fixture, R"({"kind":"password","title":"  Bank  ","username":" u ","password":" p ",)"
                                      R"("url":" https://x ","notes":" n "})");
  const auto& login = stored_login(id);
  EXPECT_EQ(login.title.view(), "Bank");
  EXPECT_EQ(login.username.view(), " u ");
  EXPECT_EQ(login.password.view(), " p ");
  EXPECT_EQ(login.url->view(), " https://x ");
  EXPECT_EQ(login.notes->view(), " n ");
}

TEST_F(SaveItemTest, ChangedLoginKeepsItsPasswordWhenNoneOrAnEmptyOneIsSent) {
  const std::string id = add(fixture, login_json("Mail", R"("url":"https://mail")"));
  // The closing brace is left off so that each save below can add its own members.
  const std::string head = R"({"kind":"password","id":")" + id + R"(","title":"Mail","username":"ada")";
  ASSERT_TRUE(save(fixture, head + "}").ok);
  EXPECT_EQ(stored_login(id).password.view(), "pw-1");
  EXPECT_FALSE(stored_login(id).url);  // an absent url removes the stored one
  // An empty password on a change counts as not sent. The same input without an id is refused with
  // "Password is required."
  ASSERT_TRUE(save(fixture, head + R"(,"password":""})").ok);
  EXPECT_EQ(stored_login(id).password.view(), "pw-1");
  ASSERT_TRUE(save(fixture, head + R"(,"password":"  new one  "})").ok);
  EXPECT_EQ(stored_login(id).password.view(), "  new one  ");
}

TEST_F(SaveItemTest, TotpRuleForNewAndChangedLogins) {
  // Blank text on a new login means no TOTP and is not reported as a bad secret.
  const std::string blank = add(fixture, login_json("Blank", R"("totp_uri":"   ")"));
  EXPECT_FALSE(stored_login(blank).totp);
  const std::string id = add(fixture, login_json("Mail", R"("totp_uri":")" + std::string(TOTP_URI) + "\""));
  ASSERT_TRUE(stored_login(id).totp);
  EXPECT_EQ(stored_login(id).totp->issuer->view(), "Example");
  const std::string head = R"({"kind":"password","id":")" + id + R"(","title":"Mail","username":"ada")";

  // On a change, blank text keeps the stored TOTP, so clearing the text is not a way to remove it.
  // That takes remove_totp.
  ASSERT_TRUE(save(fixture, head + R"(,"totp_uri":" \t "})").ok);  // blank: kept
  ASSERT_TRUE(stored_login(id).totp);
  EXPECT_EQ(stored_login(id).totp->secret.view(), "JBFHX9CSUMMI2IFV");
  // A bare secret is accepted in lower case and stored in upper case. The issuer from the earlier
  // URI disappears, so the entry is replaced as a whole and not merged.
  ASSERT_TRUE(save(fixture, head + R"(,"totp_uri":"gezdgnbvgy3tqojq"})").ok);  // replaced
  EXPECT_EQ(stored_login(id).totp->secret.view(), "GEZDGNBVGY3TQOJQ");
  EXPECT_FALSE(stored_login(id).totp->issuer);
  // The text is not valid Base32, yet the save succeeds: with remove_totp set, it is not a reason
  // to refuse.
  ASSERT_TRUE(save(fixture, head + R"(,"totp_uri":"not base32!","remove_totp":true})").ok);  // removal wins
  EXPECT_FALSE(stored_login(id).totp);
}

TEST_F(SaveItemTest, ContactAbsentKeysRemoveAndEmptyOnesStayEmpty) {
  const std::string id = add(fixture, R"({"kind":"contact","name":" Ada ","email":"a@x","phone":"1","company":"C"})");
  // A contact's optional members are taken as sent and not merged: the empty email stays present
  // as an empty text, while the missing phone and company are dropped.
  ASSERT_TRUE(save(fixture, R"({"kind":"contact","id":")" + id + R"(","name":"Ada","email":""})").ok);
  const auto& contact = std::get<core::Contact>(stored(id).data);
  EXPECT_EQ(contact.name.view(), "Ada");
  ASSERT_TRUE(contact.email);
  EXPECT_EQ(contact.email->view(), "");
  EXPECT_FALSE(contact.phone);
  EXPECT_FALSE(contact.company);
}

TEST_F(SaveItemTest, SecretFieldsFollowTheInputAndOnlySecretKindsCarryTheirValueOver) {
  const std::string id = add(
      fixture,
      R"({"kind":"secret","title":"Bank","template":"bank-account","fields":[)"
      R"({"key":"pin","label":"PIN","kind":"text","value":"1111"},)"
      R"({"key":"pin","label":"PIN 2","kind":"secret","value":"2222"},)"
      R"({"key":"iban","label":"IBAN","kind":"text","value":"DE00"},)"
      R"({"key":"dropped","label":"Dropped","kind":"secret","value":"gone"},)"
      R"({"key":"new","label":"New","kind":"long-secret"}]})");
  // Index 4 is "new", which was sent without a value.
  EXPECT_EQ(std::get<core::Secret>(stored(id).data).fields[4].value.view(), "");  // new: absent value is empty
  // The change reorders the fields, leaves out "dropped", turns "pin" from text into secret, and
  // adds two keys that were not stored. The template changes as well, so it is taken from the
  // input.
  const Reply reply = save(
      fixture,
      R"({"kind":"secret","id":")" + id + R"(","title":" Bank ","template":"blank","fields":[)"
      R"({"key":"iban","label":"IBAN","kind":"text"},)"
      R"({"key":"pin","label":"PIN","kind":"secret","value":""},)"
      R"({"key":"PIN","label":"Upper","kind":"secret"},)"
      R"({"key":"new","label":"New","kind":"long-secret","value":"typed"},)"
      R"({"key":"missing","label":"Missing","kind":"secret"}]})");
  ASSERT_TRUE(reply.ok) << reply.json;
  const auto& secret = std::get<core::Secret>(stored(id).data);
  EXPECT_EQ(secret.title.view(), "Bank");
  EXPECT_EQ(secret.template_kind, core::TemplateKind::Blank);
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& field : secret.fields) fields.emplace_back(field.key.view(), field.value.view());
  // Comparing the full list also checks order and count: a leftover "dropped" or a second "pin"
  // would fail. "typed" shows that a value that was sent wins over the stored one.
  EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{
                        {"iban", ""},      // a text field without a value is emptied
                        {"pin", "1111"},   // from the first stored "pin", although that one is text
                        {"PIN", ""},       // keys match exactly
                        {"new", "typed"},
                        {"missing", ""}}));
}

struct RefusalCase {
  const char* name;
  const char* stored_kind;  // the kind of the item whose id the input carries; "" for no id
  std::string input;        // "{ID}" stands for that id
  std::string message;
};

class SaveItemRefusal : public SaveItemTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SaveItemRefusal, ChangesNothing) {
  const RefusalCase& c = GetParam();
  // One item of each kind exists in every case, so a row can aim its input at an id of the wrong
  // kind. They are saved before expect_refused takes its snapshot.
  const std::string login = add(fixture, login_json("Login"));
  const std::string contact = add(fixture, R"({"kind":"contact","name":"Contact"})");
  const std::string secret = add(fixture, R"({"kind":"secret","title":"Secret","template":"blank","fields":[]})");
  const std::string kind = c.stored_kind;
  // An empty stored_kind ends up with the secret's id, which has no effect because those rows
  // contain no "{ID}".
  const std::string id = kind == "password" ? login : kind == "contact" ? contact : secret;
  std::string input = c.input;
  // Replaces the first "{ID}" only, so a row may contain it once.
  if (const auto at = input.find("{ID}"); at != std::string::npos) input.replace(at, 4, id);
  expect_refused(input, invalid_reply(c.message));
}

// One character more than the 200 a title may have.
const std::string TOO_LONG_TITLE(201, 'x');

// Some rows carry two faults to fix the order of checks. A new login without a password and with a
// bad TOTP text reports the password; a changed login with an empty title and a bad URI reports
// the URI. An absent and an empty password have different messages. The kind rows cover all six
// ways of saving one kind over another.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveItemRefusal,
    ::testing::Values(
        RefusalCase{"NewLoginWithoutPassword", "", R"({"kind":"password","title":"T","username":"u","totp_uri":"!"})",
                    "Password is required on create."},
        RefusalCase{"NewLoginWithEmptyPassword", "", R"({"kind":"password","title":"T","username":"u","password":""})",
                    "Password is required."},
        RefusalCase{"NewLoginWithBadSecret", "", login_json("T", R"("totp_uri":"1!")"),
                    "Invalid TOTP secret: Invalid Base32 secret: Invalid Base32 character '1'"},
        RefusalCase{"MalformedId", "", R"({"kind":"contact","id":"xyz","name":"N"})", "Invalid UUID."},
        RefusalCase{"UnknownId", "", R"({"kind":"contact","id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"N"})",
                    "Item to update not found."},
        RefusalCase{"LoginOverContact", "contact", R"({"kind":"password","id":"{ID}","title":"T","username":"u","password":"p"})",
                    "Kind mismatch on update."},
        RefusalCase{"LoginOverSecret", "secret", R"({"kind":"password","id":"{ID}","title":"T","username":"u"})",
                    "Kind mismatch on update."},
        RefusalCase{"ContactOverLogin", "password", R"({"kind":"contact","id":"{ID}","name":"N"})",
                    "Kind mismatch on update."},
        RefusalCase{"ContactOverSecret", "secret", R"({"kind":"contact","id":"{ID}","name":"N"})",
                    "Kind mismatch on update."},
        RefusalCase{"SecretOverLogin", "password", R"({"kind":"secret","id":"{ID}","title":"T","template":"blank","fields":[]})",
                    "Kind mismatch on update."},
        RefusalCase{"SecretOverContact", "contact", R"({"kind":"secret","id":"{ID}","title":"T","template":"blank","fields":[]})",
                    "Kind mismatch on update."},
        RefusalCase{"ChangedLoginBadUriBeforeValidation", "password",
                    R"({"kind":"password","id":"{ID}","title":"","username":"u","totp_uri":"otpauth://totp/x"})",
                    "Invalid otpauth URI: Missing query parameters in URI"},
        RefusalCase{"TitleTooLong", "password",
                    R"({"kind":"password","id":"{ID}","title":")" + TOO_LONG_TITLE + R"(","username":"u"})",
                    "Title exceeds maximum length of 200 characters."},
        RefusalCase{"BlankContactName", "", R"({"kind":"contact","name":"   "})", "Name is required."}),
    vault::test::CaseName{});

TEST_F(SaveItemTest, TheTenThousandAndFirstItemFailsAtSavingAndTheSessionKeepsTenThousand) {
  {
    // The items go straight into the session, so the limit is reached without 10,000 saves. The
    // block must end before expect_refused, because session_json takes the same mutex.
    std::lock_guard lock(fixture.state->session.mutex);
    core::Session& live = *fixture.state->session.value;
    for (int i = 0; i < 10'000; ++i) {
      core::Password login;
      login.title = core::SecretString("L" + std::to_string(i));
      login.password = core::SecretString("p");
      live.payload.items.push_back(core::Item{core::new_item_id(), 1, 1, std::move(login)});
    }
  }
  // The new item would be number 10,001. The snapshot inside expect_refused then shows that it did
  // not stay in the session or reach the file.
  expect_refused(login_json("One too many"), invalid_reply("Vault exceeds 10,000 items limit."));
  std::lock_guard lock(fixture.state->session.mutex);
  EXPECT_EQ(fixture.state->session.value->payload.items.size(), 10'000u);
}

TEST_F(SaveItemTest, AFailedWriteLeavesSessionFileAndDeadlinesAsTheyWere) {
  const std::string id = add(fixture, login_json("Mail"));
  const std::string before = session_json(fixture);
  const auto file_before = fixture.vault_bytes();
  const auto moved = deadline(fixture);
  fixture.clock->advance(30s);
  // A file size limit makes the temporary file's write fail, as a full disk would.
  Reply reply;
  {
    // The limit object lives for this single save, and the checks follow after its block.
    FileSizeLimit limit(64);
    // If the limit did not take hold, the save could succeed and the test would say nothing about
    // failed writes.
    ASSERT_TRUE(limit.in_force());
    reply = save(fixture, R"({"kind":"password","id":")" + id + R"(","title":"Changed","username":"x"})");
  }

  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(member_text(reply.json, "code"), "Io");
  EXPECT_EQ(session_json(fixture), before);
  EXPECT_EQ(fixture.vault_bytes(), file_before);
  // Must come before the get_item call, which moves the deadlines itself.
  EXPECT_EQ(deadline(fixture), moved);
  EXPECT_EQ(member_text(fixture.call("get_item", id_args(id)).json, "title"), "Mail");
}

TEST_F(SaveItemTest, LockedAndExpiredVaultsRefuseBeforeReadingTheInput) {
  fixture.clock->advance(5min);
  // Both the id and the name are invalid, so a locked reply shows that the session is checked
  // before the input.
  EXPECT_EQ(save(fixture, R"({"kind":"contact","id":"bad","name":""})"), locked_reply());
  EXPECT_EQ(fixture.locked_events(), 1u);
  // A valid item is refused as well: the expired session is gone, and saving does not bring it
  // back.
  EXPECT_EQ(save(fixture, login_json("T")), locked_reply());
}

TEST_F(SaveItemTest, AClockBefore1970FailsWithNothingChanged) {
  add(fixture, login_json("Mail"));
  // Set only after the first item is stored, since adding it needs a usable clock. The expected
  // error is the clock's and not "Vault is locked.", so setting the wall clock back does not end
  // the session here.
  fixture.clock->set_wall(core::Clock::WallTime(-std::chrono::minutes(1)));  // still before 1970 after expect_refused advances it
  expect_refused(login_json("Before"), invalid_reply("System clock error: time went backwards"));
}

TEST(NonBlank, KeepsTheTextUntrimmedOrGivesNothing) {
  EXPECT_EQ(commands::non_blank(std::nullopt), std::nullopt);
  // U+3000, the ideographic space, counts as blank along with the ASCII space and tab.
  EXPECT_EQ(commands::non_blank(core::SecretString(" \t\u3000")), std::nullopt);
  EXPECT_EQ(commands::non_blank(core::SecretString(" a ")), core::SecretString(" a "));
}

}  // namespace
}  // namespace vault::test
