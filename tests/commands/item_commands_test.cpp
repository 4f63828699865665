/*
 * Drives the list, get, reveal, copy, delete and template commands through the fixture and
 * compares their replies with the expected JSON. The command tests start from a vault holding one
 * login, one contact and one secret, while title order and list encoding are also tested directly
 * on items built in memory. The reveal and copy suites share one row type and look up their item
 * by a short word. Delete tests compare the session's payload with the vault file read back, so a
 * change made in only one of the two shows.
 */
#include "commands/item_commands.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "commands/item_helpers.hpp"
#include "core/item_views.hpp"
#include "core/templates.hpp"
#include "support/case_name.hpp"
#include "support/vectors.hpp"

namespace vault::test {
namespace {

using namespace std::chrono_literals;

// Shaped for the field lookups: "pin" occurs twice with the text kind first, a field keyed "notes"
// competes with the item's own notes, "api" is a secret with an empty value, and "token" has the
// second secret kind. Changing a key, a kind or the order changes what the reveal and copy rows
// expect.
constexpr std::string_view SECRET_JSON =
    R"({"kind":"secret","title":"Vault","template":"blank","notes":"secret notes","fields":[)"
    R"({"key":"pin","label":"PIN","kind":"text","value":"1234"},)"
    R"({"key":"pin","label":"PIN again","kind":"secret","value":"9999"},)"
    R"({"key":"notes","label":"Notes field","kind":"text","value":"field notes"},)"
    R"({"key":"api","label":"API","kind":"secret","value":""},)"
    R"({"key":"token","label":"Token","kind":"long-secret","value":"tok"}]})";

// Writes each array entry back to JSON text, because member_text reads from a string. A reply that
// is not an array records a failure and gives an empty list; an entry without a string title shows
// up as "<absent>".
std::vector<std::string> titles_of(const Reply& reply) {
  std::vector<std::string> titles;
  auto document = core::parse_json(reply.json);
  if (!document || !document->IsArray()) {
    ADD_FAILURE() << reply.json;
    return titles;
  }
  for (const auto& entry : document->GetArray()) {
    core::JsonWriter writer;
    writer.value(entry);
    titles.push_back(member_text(std::string(writer.view()), "title"));
  }
  return titles;
}

class ItemCommandsTest : public ::testing::Test {
 protected:
  // The order of the adds matters: the contact lands at index 1 of the payload, which the test
  // with two items of one id relies on.
  void SetUp() override {
    fixture.create_vault();
    login = add(fixture, login_json("Mail", R"("notes":"n")"));
    contact = add(fixture, R"({"kind":"contact","name":"Ada","email":""})");
    secret = add(fixture, SECRET_JSON);
  }

  // A word other than "login" or "contact" gives the secret's id, so a mistyped word in a table
  // row is not reported here.
  [[nodiscard]] std::string id_of(std::string_view which) const {
    if (which == "login") return login;
    if (which == "contact") return contact;
    return secret;
  }

  AppFixture fixture;
  std::string login, contact, secret;
};

TEST_F(ItemCommandsTest, ListSortsByLowerCasedTitleAsCodePointsAndKeepsPayloadOrderForTies) {
  // Together with Mail, Ada and Vault from SetUp. "a10" comes before "a9" because '1' is below
  // '9', so digits are not read as numbers. The last but one literal is split because a hex escape
  // takes in every hex digit that follows and would swallow the "c" of "clair".
  for (const char* title : {"Zeta", "alpha", "Beta", "bank", "a10", "a9", "ab", "a", "\xC3\xA9" "clair", "z"}) {
    add(fixture, login_json(title));
  }
  add(fixture, R"({"kind":"contact","name":"Bank"})");  // a contact is placed by its name
  const Reply reply = fixture.call("list_items");
  // "bank" was saved before the contact "Bank". Both have the same lower-cased key, so they stay
  // in that order.
  ASSERT_TRUE(reply.ok) << reply.json;
  EXPECT_EQ(titles_of(reply), (std::vector<std::string>{"a", "a10", "a9", "ab", "Ada", "alpha", "bank", "Bank",
                                                        "Beta", "Mail", "Vault", "z", "Zeta",
                                                        "\xC3\xA9" "clair"}));
}

TEST(CompareTitles, FoldsCaseOnlyAndPutsAPrefixFirst) {
  EXPECT_TRUE(commands::compare_titles("alpha", "Beta"));
  // False in both directions means the two titles are equal for sorting. A comparison that
  // answered true both ways would break the strict ordering a sort needs.
  EXPECT_FALSE(commands::compare_titles("Bank", "bank"));
  EXPECT_FALSE(commands::compare_titles("bank", "Bank"));
  EXPECT_TRUE(commands::compare_titles("a", "ab"));
  EXPECT_TRUE(commands::compare_titles("z", "\xC3\xA9"));
  // The full mapping: U+0130 lower-cases to "i" and a combining dot, which sorts after "i".
  EXPECT_TRUE(commands::compare_titles("i", "\xC4\xB0"));
}

// The table the interface's own key is checked against too: the two orders cannot drift apart
// unseen.
TEST(CompareTitles, OrdersTheSharedTableOfTitlePairs) {
  const std::vector<std::uint8_t> bytes = read_file_bytes(vector_path("title_order.json"));
  auto document = core::parse_json(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(document.has_value());
  const auto& pairs = (*document)["pairs"];
  ASSERT_TRUE(pairs.IsArray());
  // An empty table would let the loop pass without checking a single pair.
  ASSERT_GT(pairs.Size(), 0U);
  for (const auto& pair : pairs.GetArray()) {
    // The explicit length keeps a title whole even if it contains a NUL character.
    const std::string_view a(pair["a"].GetString(), pair["a"].GetStringLength());
    const std::string_view b(pair["b"].GetString(), pair["b"].GetStringLength());
    const std::string_view order = pair["order"].GetString();
    SCOPED_TRACE(pair["name"].GetString());
    // Each pair is asked both ways, so a row whose order is neither "<" nor ">" expects false
    // twice, which is how equal titles appear.
    EXPECT_EQ(commands::compare_titles(a, b), order == "<");
    EXPECT_EQ(commands::compare_titles(b, a), order == ">");
  }
}

// ---- the list's order and reply, on items built here ------------------------------------------

core::Item titled(std::string_view title, std::uint8_t serial) {
  // The serial goes into the username and the last id byte, so items with equal titles are still
  // distinct items.
  core::Password login;
  login.title = core::SecretString(title);
  login.username = core::SecretString("user" + std::to_string(serial));
  core::ItemId id;
  id.bytes[15] = serial;
  return core::Item{id, 1, 2, std::move(login)};
}

// Sixty items over four keys: a sort that is not stable, or that reads another key than the
// lower-cased title, moves some of them (short lists alone would not show it: a sort may
// insert them one by one, which keeps ties anyway).
TEST(ListOrder, EqualTitlesKeepTheVaultsOrderInALongList) {
  // The second list holds the lower-cased form of the title at the same index. "b " with its
  // trailing space is a key of its own, so a comparison that trimmed would fail here.
  const std::vector<std::string_view> titles = {"b", "A", "B", "a", "b ", "\xC3\x89", "\xC3\xA9"};
  const std::vector<std::string_view> keys = {"b", "a", "b", "a", "b ", "\xC3\xA9", "\xC3\xA9"};
  std::vector<core::Item> items;
  // Stepping by 5 through seven titles visits the indexes 0, 5, 3, 1, 6, 4, 2 and then repeats, so
  // spellings of one key lie scattered between the others instead of side by side.
  for (std::uint8_t i = 0; i < 60; ++i) items.push_back(titled(titles[(i * 5) % titles.size()], i));
  std::vector<std::size_t> expected;
  // Builds the answer without sorting: keys are taken in their final order, and for each key the
  // indexes are collected from first to last. The result starts with 2, 3, 9, 10, the places of
  // "a" and "A".
  for (std::string_view key : {"a", "b", "b ", "\xC3\xA9"}) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (keys[(i * 5) % titles.size()] == key) expected.push_back(i);
    }
  }
  EXPECT_EQ(commands::list_order(items), expected);
}

// The reply is each item's summary exactly as save_item answers it, in list order.
TEST(ListReply, WritesEachSummaryAsSaveItemDoesInListOrder) {
  std::vector<core::Item> items;
  // The quotes inside the title make the encoder escape them.
  items.push_back(titled("Zed \"quoted\"", 1));
  core::Contact contact;
  contact.name = core::SecretString("ada");
  contact.email = core::SecretString("");
  contact.phone = core::SecretString("+1 555");
  items.push_back(core::Item{core::ItemId{}, 3, 4, std::move(contact)});
  core::Secret card;
  card.title = core::SecretString("Card");
  card.template_kind = core::TemplateKind::PaymentCard;
  card.fields.push_back(core::Field{core::SecretString("card_number"), core::SecretString("Number"),
                                    core::FieldKind::Secret, core::SecretString("4111 1111 1111 1234")});
  items.push_back(core::Item{core::ItemId{}, 5, 6, std::move(card)});

  const std::vector<std::size_t> order = commands::list_order(items);
  // "ada" is at index 1, "Card" at 2 and "Zed" at 0. Comparing raw bytes would put both capitals
  // before "ada".
  ASSERT_EQ(order, (std::vector<std::size_t>{1, 2, 0}));
  std::string expected = "[";
  for (std::size_t index : order) {
    core::JsonWriter writer;
    core::item_summary_to_json(core::item_summary(items[index]), writer);
    // A size above 1 means an entry already follows the opening bracket, so the first entry gets
    // no comma before it.
    if (expected.size() > 1) expected += ',';
    expected += writer.view();
  }
  expected += ']';
  EXPECT_EQ(commands::encode_item_list(items, order).view(), expected);
  EXPECT_EQ(commands::encode_item_list({}, {}).view(), "[]");
}

TEST_F(ItemCommandsTest, GetItemAcceptsEveryStandardIdFormAndAnswersTheDetail) {
  std::string upper = login;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string bare;
  for (char c : login) if (c != '-') bare += c;
  // Five spellings of one id: as answered, upper case, in braces, with the urn prefix, and as bare
  // digits without hyphens. The reply must give the id back in the first form each time.
  for (const std::string& form : {login, upper, "{" + login + "}", "urn:uuid:" + login, bare}) {
    const Reply reply = fixture.call("get_item", id_args(form));
    ASSERT_TRUE(reply.ok) << form << ": " << reply.json;
    EXPECT_EQ(member_text(reply.json, "id"), login);
    EXPECT_EQ(member_text(reply.json, "title"), "Mail");
    // The detail never carries the password.
    EXPECT_EQ(reply.json.find("pw-1"), std::string::npos);
  }
}

TEST_F(ItemCommandsTest, GetItemRefusesABadIdAndAnUnknownOneButStillMovesTheDeadlines) {
  // This call comes before the clock advances, so the deadline checks below speak for the unknown
  // id only.
  EXPECT_EQ(fixture.call("get_item", id_args("not-a-uuid")), invalid_reply("Invalid UUID."));
  fixture.clock->advance(60s);
  const Reply unknown = fixture.call("get_item", id_args("0f8fad5b-d9cb-469f-a165-70867728950e"));
  EXPECT_EQ(unknown, invalid_reply("Item not found."));
  EXPECT_EQ(deadline(fixture), fixture.clock->monotonic_now() + 5min);
  EXPECT_EQ(wall_deadline(fixture), fixture.clock->wall_now() + 5min);
}

struct FieldCase {
  const char* name;
  const char* item;   // "login", "contact", "secret"
  const char* field;
  bool ok;
  const char* value;  // the JSON reply text on success, the message on failure
};

// The parameter comes in through WithParamInterface because ItemCommandsTest already derives from
// Test.
class RevealField : public ItemCommandsTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(RevealField, AnswersTheValueOrTheKindsError) {
  const FieldCase& c = GetParam();
  const Reply reply = fixture.call("reveal_field", field_args(id_of(c.item), c.field));
  EXPECT_EQ(reply, c.ok ? (Reply{true, c.value}) : invalid_reply(c.value));
}

// "pin" is refused although its second field is a secret: the lookup stops at the first match,
// which is text. An empty secret is still revealed, as an empty JSON string, whereas copy_field
// refuses the same field.
INSTANTIATE_TEST_SUITE_P(
    Cases, RevealField,
    ::testing::Values(FieldCase{"LoginPassword", "login", "password", true, "\"pw-1\""},
                      FieldCase{"LoginPasswordIsCaseSensitive", "login", "Password", false, "Field is not a secret."},
                      FieldCase{"LoginUsernameIsNoSecret", "login", "username", false, "Field is not a secret."},
                      FieldCase{"ContactHasNone", "contact", "name", false, "Item does not contain secret fields."},
                      FieldCase{"FirstFieldOfAKeyDecides", "secret", "pin", false, "Field is not a secret."},
                      FieldCase{"LongSecretValue", "secret", "token", true, "\"tok\""},
                      FieldCase{"EmptySecretValue", "secret", "api", true, "\"\""},
                      FieldCase{"KeyIsCaseSensitive", "secret", "PIN", false, "Field not found in secret."},
                      FieldCase{"NotesAreNoField", "secret", "missing", false, "Field not found in secret."}),
    vault::test::CaseName{});

class CopyField : public ItemCommandsTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(CopyField, CopiesTheTableValueOrLeavesTheClipboardAlone) {
  const FieldCase& c = GetParam();
  const Reply reply = fixture.call("copy_field", field_args(id_of(c.item), c.field));
  if (c.ok) {
    // 20 seconds is the clear time of the vault as the fixture creates it. The reply names only
    // the seconds and not the copied value.
    EXPECT_EQ(reply, (Reply{true, R"({"clearsInSeconds":20})"}));
    ASSERT_TRUE(fixture.clipboard.content());
    // The row's value is compared here as plain text, so copy rows carry no JSON quotes.
    EXPECT_EQ(fixture.clipboard.content()->text.view(), c.value);
  } else {
    EXPECT_EQ(reply, invalid_reply(c.value));
    EXPECT_FALSE(fixture.clipboard.content());
    // Empty content alone could also mean that something was written and cleared again. The call
    // count shows that nothing was written at all.
    EXPECT_EQ(fixture.clipboard.set_calls(), 0u);
  }
}

// Copying does not depend on the field's kind, so "pin" gives "1234" here although reveal refuses
// it. For a secret, "notes" means the item's own notes before a field with that key, but "title"
// is looked up only among the fields. Absent and empty values get the same message.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyField,
    ::testing::Values(FieldCase{"LoginUsername", "login", "username", true, "ada"},
                      FieldCase{"LoginPassword", "login", "password", true, "pw-1"},
                      FieldCase{"LoginNotes", "login", "notes", true, "n"},
                      FieldCase{"LoginWithoutUrl", "login", "url", false, "Field is empty."},
                      FieldCase{"LoginTitleIsNotCopied", "login", "title", false, "Field not found."},
                      FieldCase{"ContactName", "contact", "name", true, "Ada"},
                      FieldCase{"ContactEmptyEmail", "contact", "email", false, "Field is empty."},
                      FieldCase{"ContactAbsentPhone", "contact", "phone", false, "Field is empty."},
                      FieldCase{"ContactUnknownName", "contact", "password", false, "Field not found."},
                      FieldCase{"SecretNotesBeforeAFieldKeyedNotes", "secret", "notes", true, "secret notes"},
                      FieldCase{"SecretFirstFieldOfAnyKind", "secret", "pin", true, "1234"},
                      FieldCase{"SecretKindsCopyToo", "secret", "token", true, "tok"},
                      FieldCase{"SecretEmptyField", "secret", "api", false, "Field is empty."},
                      FieldCase{"SecretTitleIsLookedUpAmongFields", "secret", "title", false, "Field not found."}),
    vault::test::CaseName{});

TEST_F(ItemCommandsTest, CopyUsesTheVaultsClearTimeAndMarksTheClipboardText) {
  // 90 differs from the 20 seconds of an unchanged vault, so the reply and the pending clear can
  // only match if the stored setting is used.
  ASSERT_TRUE(fixture.call("set_settings", R"({"settings":{"auto_lock_min":5,"clipboard_clear_s":90}})").ok);
  EXPECT_EQ(fixture.call("copy_field", field_args(login, "password")), (Reply{true, R"({"clearsInSeconds":90})"}));
  ASSERT_TRUE(fixture.clipboard.content());
  EXPECT_FALSE(fixture.clipboard.content()->marks.empty());
  std::lock_guard lock(fixture.state->clipboard.mutex);
  ASSERT_TRUE(fixture.state->clipboard.value.pending);
  // The clock has not moved since the copy, so the clear time is exactly 90 seconds from now.
  EXPECT_EQ(fixture.state->clipboard.value.pending->clear_at, fixture.clock->monotonic_now() + 90s);
}

TEST_F(ItemCommandsTest, CopyFailureOfTheClipboardIsPassedOnAndForgetsNothing) {
  // This first copy leaves "ada" pending, which the failed second copy must not disturb.
  ASSERT_TRUE(fixture.call("copy_field", field_args(login, "username")).ok);
  fixture.clipboard.set_fault(platform::fake::ClipboardFault::Held);
  EXPECT_EQ(fixture.call("copy_field", field_args(login, "password")),
            error_reply("Clipboard", platform::fake::CLIPBOARD_HELD_MESSAGE));
  std::lock_guard lock(fixture.state->clipboard.mutex);
  ASSERT_TRUE(fixture.state->clipboard.value.pending);
  // Had the failure dropped or replaced the pending entry, the username copied earlier would no
  // longer be the value scheduled for clearing.
  EXPECT_EQ(fixture.state->clipboard.value.pending->value.view(), "ada");
}

TEST_F(ItemCommandsTest, DeleteRemovesTheItemFromSessionAndFileAndASecondDeleteFindsNothing) {
  ASSERT_EQ(fixture.call("delete_item", id_args(contact)), (Reply{true, "null"}));
  ASSERT_EQ(fixture.call("delete_item", id_args(secret)), (Reply{true, "null"}));
  fixture.clock->advance(60s);
  // The braces show that delete_item accepts other spellings of an id too.
  ASSERT_EQ(fixture.call("delete_item", id_args("{" + login + "}")), (Reply{true, "null"}));
  EXPECT_EQ(deadline(fixture), fixture.clock->monotonic_now() + 5min);
  EXPECT_EQ(fixture.call("list_items"), (Reply{true, "[]"}));
  // The file is opened again with the password, so this shows that the deletions were written and
  // not only made in memory.
  EXPECT_EQ(file_json(fixture), session_json(fixture));

  const auto moved = deadline(fixture);
  // Time moves on so that a deadline pushed by either of the two failing deletes would differ from
  // the remembered one.
  fixture.clock->advance(60s);
  EXPECT_EQ(fixture.call("delete_item", id_args(login)), invalid_reply("Item to delete not found."));
  EXPECT_EQ(fixture.call("delete_item", id_args("nope")), invalid_reply("Invalid UUID."));
  EXPECT_EQ(deadline(fixture), moved);
}

TEST_F(ItemCommandsTest, DeleteWhoseWriteFailsKeepsTheItemInSessionAndFile) {
  const std::string before = session_json(fixture);
  const auto moved = deadline(fixture);
  fixture.clock->advance(60s);
  // A non-empty folder in the vault file's place cannot be renamed over.
  const auto vault = core::vault_file_path(fixture.state->data_dir);
  const auto aside = fixture.state->data_dir / "aside.bin";
  std::filesystem::rename(vault, aside);
  std::filesystem::create_directories(vault / "inside");
  const Reply reply = fixture.call("delete_item", id_args(login));
  // The real vault file goes back before the checks, because file_json has to open it.
  std::filesystem::remove_all(vault);
  std::filesystem::rename(aside, vault);

  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(member_text(reply.json, "code"), "Io");
  // The item must be back in its old place too, since the whole payload text is compared and not
  // just the presence of the id.
  EXPECT_EQ(session_json(fixture), before);
  EXPECT_EQ(file_json(fixture), before);
  EXPECT_EQ(deadline(fixture), moved);
}

// A file may hold two items with one id: both go, the others keep their order, and a failed
// write puts every item back where it stood.
TEST_F(ItemCommandsTest, DeleteTakesEveryItemWithTheIdAndAFailedWritePutsThemAllBack) {
  {
    // The inner block releases the session mutex before session_json, which takes it itself.
    std::lock_guard lock(fixture.state->session.mutex);
    auto& items = fixture.state->session.value->payload.items;
    core::Item twin = items[1];  // the contact's id, behind the secret
    twin.data = core::Contact{core::SecretString("Twin"), {}, {}, {}, {}};
    // The payload is now Mail, Ada, Vault, Twin. Deleting the contact must remove indexes 1 and 3,
    // and undoing that must restore both around Vault. The twin exists only in the session so far.
    items.push_back(std::move(twin));
  }
  const std::string before = session_json(fixture);
  // Makes the next rename fail with an I/O error. The same delete succeeds further down, since
  // only one failure was asked for.
  fixture.files.fail_next(FsCall::Rename, EIO);
  EXPECT_FALSE(fixture.call("delete_item", id_args(contact)).ok);
  EXPECT_EQ(session_json(fixture), before);

  ASSERT_EQ(fixture.call("delete_item", id_args(contact)), (Reply{true, "null"}));
  EXPECT_EQ(titles_of(fixture.call("list_items")), (std::vector<std::string>{"Mail", "Vault"}));
  EXPECT_EQ(file_json(fixture), session_json(fixture));
}

TEST_F(ItemCommandsTest, LockedVaultAnswersLockedBeforeLookingAtTheId) {
  fixture.call("lock");
  // One argument object serves all five commands. Its malformed id would give "Invalid UUID." if
  // the id were read first, so the locked reply proves the order.
  for (const char* command : {"list_items", "get_item", "reveal_field", "copy_field", "delete_item"}) {
    EXPECT_EQ(fixture.call(command, R"({"id":"not-a-uuid","field":"password"})"), locked_reply()) << command;
  }
}

TEST_F(ItemCommandsTest, ExpiredSessionIsWipedAndAnnouncedOnce) {
  // Exactly the auto-lock time since the last save, so a session counts as expired on reaching its
  // deadline and not only after it.
  fixture.clock->advance(5min);
  EXPECT_EQ(fixture.call("get_item", id_args(login)), locked_reply());
  EXPECT_FALSE(fixture.has_session());
  // The second command finds no session left and must not announce the lock again, hence the
  // single event counted below.
  EXPECT_EQ(fixture.call("list_items"), locked_reply());
  EXPECT_EQ(fixture.locked_events(), 1u);
}

TEST_F(ItemCommandsTest, TemplatesAreAnsweredLockedUnlockedAndWithoutAVault) {
  const Reply unlocked = fixture.call("list_templates");
  EXPECT_EQ(unlocked, (Reply{true, core::encode_templates()}));
  fixture.call("lock");
  EXPECT_EQ(fixture.call("list_templates"), unlocked);
  // This fixture registers no state and creates no vault, so the answer cannot depend on either.
  AppFixture empty(CHEAP_KDF, 1, /*register_state=*/false);
  EXPECT_EQ(empty.call("list_templates"), unlocked);
  auto document = core::parse_json(unlocked.json);
  ASSERT_TRUE(document && document->IsArray());
  // A fixed count, to be changed together with the set of templates.
  EXPECT_EQ(document->Size(), 13u);
}

}  // namespace
}  // namespace vault::test
