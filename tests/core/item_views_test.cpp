/*
 * Checks the two reduced views of an item, the summary for the list and the detail form, against
 * exact texts. Small builders make items with a fixed id and fixed times, and summary_json and
 * detail_json turn them into text. Since summary_json also compares the two ways of writing a
 * summary, a test that goes through it checks both. After the subtitle rules and the JSON members,
 * the last part plants a marker in withheld values of many items and searches the output of both
 * views for it.
 */
#include "core/item_views.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/templates.hpp"
#include "support/case_name.hpp"

namespace vault::core {
namespace {

// The expected JSON texts below repeat this id and the times from item_of as literals, so a change
// here has to be made there too.
constexpr std::string_view ID_TEXT = "0f8fad5b-d9cb-469f-a165-70867728950e";

// The default label is visible in the expected text of the MaskedFields test, so it cannot be
// changed on its own.
Field field(std::string_view key, FieldKind kind, std::string_view value, std::string_view label = "Label") {
  Field f;
  f.key = SecretString(key);
  f.label = SecretString(label);
  f.kind = kind;
  f.value = SecretString(value);
  return f;
}

Item item_of(ItemData data) {
  Item item;
  item.id = *try_parse_item_id(ID_TEXT);
  // The two times differ, so a view that mixed up `created` and `updated` would fail the
  // comparisons.
  item.created = 1700000000000;
  item.updated = 1700000123456;
  item.data = std::move(data);
  return item;
}

Item secret_item(TemplateKind kind, std::vector<Field> fields, std::string_view title = "My secret") {
  Secret secret;
  secret.title = SecretString(title);
  secret.template_kind = kind;
  secret.fields = std::move(fields);
  return item_of(std::move(secret));
}

// The password is always set, so the exact comparisons of the login's detail form also show that
// it is left out.
Item login_item(std::optional<TotpConfig> totp = std::nullopt) {
  Password login;
  login.title = SecretString("Mail");
  login.username = SecretString("me@example.org");
  login.password = SecretString("hunter2-hunter2");
  login.totp = std::move(totp);
  return item_of(std::move(login));
}

// An argument of nullopt leaves the member unset, while an empty string sets it to empty. The two
// must stay apart because the contact's subtitle depends on presence. Notes are never set here,
// and a test that needs them adds them itself.
Contact contact_of(std::optional<std::string_view> email, std::optional<std::string_view> phone,
                   std::optional<std::string_view> company) {
  Contact contact;
  contact.name = SecretString("Ada");
  if (email) contact.email = SecretString(*email);
  if (phone) contact.phone = SecretString(*phone);
  if (company) contact.company = SecretString(*company);
  return contact;
}

// The summary's JSON, which the item list writes straight from the item: both forms must give
// the same bytes.
std::string summary_json(const Item& item) {
  JsonWriter writer;
  item_summary_to_json(item_summary(item), writer);
  JsonWriter direct;
  item_summary_to_json(item, direct);
  // Because this comparison sits in the helper, calling it is already a check, and a caller may
  // ignore the returned text.
  EXPECT_EQ(direct.view(), writer.view());
  return std::string(writer.view());
}

std::string detail_json(const Item& item) {
  JsonWriter writer;
  item_detail_to_json(item, writer);
  return std::string(writer.view());
}

constexpr FieldKind TEXT = FieldKind::Text;
constexpr FieldKind SECRET = FieldKind::Secret;
constexpr FieldKind LONG_SECRET = FieldKind::LongSecret;

// ---- subtitles -------------------------------------------------------------------------

struct SubtitleCase {
  const char* name;
  TemplateKind kind;
  // The order counts. When two fields share a key only the first is looked at, so an empty
  // `network` followed by one holding Bitcoin adds nothing to the subtitle.
  std::vector<Field> fields;
  // Also searched for inside the JSON text, so it must hold no character that JSON would escape,
  // such as a quote.
  std::string expected;
};

class SecretSubtitle : public ::testing::TestWithParam<SubtitleCase> {};

TEST_P(SecretSubtitle, FollowsTheTemplateRule) {
  const SubtitleCase& c = GetParam();
  // The parameter is const, so its fields are copied into the item and the case stays as it was.
  const Item item = secret_item(c.kind, c.fields);
  const ItemSummary summary = item_summary(item);
  EXPECT_EQ(summary.subtitle, c.expected);
  EXPECT_EQ(summary.template_kind, c.kind);
  // The search includes the closing quote, so a longer subtitle that merely begins with the
  // expected one does not match. It also requires the separator and bullets to be written as plain
  // UTF-8, not as escapes.
  EXPECT_NE(summary_json(item).find(R"("subtitle":")" + c.expected + '"'), std::string::npos);
}

using TK = TemplateKind;
// Byte escapes keep the expected bytes independent of the encoding the compiler assumes for the
// source.
const std::string DOT = " \xC2\xB7 ";
const std::string BULLETS2 = "\xE2\x80\xA2\xE2\x80\xA2";
// Used alone when a card number has fewer than four digits: `601` gives six bullets and shows none
// of its digits. From four digits on, two bullets precede the last four, so `6011` appears whole.
const std::string BULLETS6 = BULLETS2 + BULLETS2 + BULLETS2;

INSTANTIATE_TEST_SUITE_P(
    Cases, SecretSubtitle,
    ::testing::Values(
        SubtitleCase{"VisaGroupedByBlanks", TK::PaymentCard, {field("card_number", SECRET, "4000 1234 5678 1111")},
                     "Visa" + DOT + BULLETS2 + "1111"},
        SubtitleCase{"MastercardWithHyphens", TK::PaymentCard, {field("card_number", SECRET, "5500-0000-0000-0004")},
                     "Mastercard" + DOT + BULLETS2 + "0004"},
        SubtitleCase{"AmexFifteenDigits", TK::PaymentCard, {field("card_number", SECRET, "371449635390005")},
                     "Amex" + DOT + BULLETS2 + "0005"},
        SubtitleCase{"DiscoverExactlyFourDigits", TK::PaymentCard, {field("card_number", SECRET, "6011")},
                     "Discover" + DOT + BULLETS2 + "6011"},
        SubtitleCase{"ThreeDigitsGiveSixBullets", TK::PaymentCard, {field("card_number", SECRET, "601")},
                     "Card" + DOT + BULLETS6},
        SubtitleCase{"NoDigitsGiveSixBullets", TK::PaymentCard, {field("card_number", SECRET, "none")},
                     "Card" + DOT + BULLETS6},
        SubtitleCase{"NoCardNumberField", TK::PaymentCard, {field("expiry", TEXT, "12/30")}, "Card" + DOT + BULLETS6},
        SubtitleCase{"LeadingNonDigitsIgnored", TK::PaymentCard, {field("card_number", SECRET, " x4242424242424242")},
                     "Visa" + DOT + BULLETS2 + "4242"},
        SubtitleCase{"NonAsciiDigitsDropped", TK::PaymentCard,
                     {field("card_number", SECRET, "\xD9\xA4" "5105105105105100")},
                     "Mastercard" + DOT + BULLETS2 + "5100"},
        SubtitleCase{"BankCurrencyOnly", TK::BankAccount,
                     {field("bank_name", TEXT, ""), field("currency", FieldKind::Choice, "USD")}, "USD"},
        SubtitleCase{"BankNameOnly", TK::BankAccount,
                     {field("bank_name", TEXT, "Chase"), field("currency", FieldKind::Choice, "")}, "Chase"},
        SubtitleCase{"BankBothEmpty", TK::BankAccount, {field("bank_name", TEXT, "")}, ""},
        SubtitleCase{"BankBoth", TK::BankAccount,
                     {field("currency", FieldKind::Choice, "ZAR"), field("bank_name", TEXT, "Absa")}, "Absa" + DOT + "ZAR"},
        SubtitleCase{"BlankPartsAreNotEmpty", TK::MobileMoney,
                     {field("provider", FieldKind::Choice, " "), field("registered_number", TEXT, "+263")},
                     " " + DOT + "+263"},
        SubtitleCase{"SecondFieldWithSameKeyNotConsulted", TK::CryptoWallet,
                     {field("wallet_name", TEXT, "Ledger"), field("network", TEXT, ""), field("network", TEXT, "Bitcoin")},
                     "Ledger"},
        SubtitleCase{"KeysAreCaseSensitive", TK::IdentityDocument,
                     {field("Document_Type", TEXT, "Passport"), field("issuing_country", TEXT, "ZW")}, "ZW"},
        SubtitleCase{"CodesSkipBlankLines", TK::RecoveryCodes, {field("codes", LONG_SECRET, "aaaa\r\n  \t\r\nbbbb")},
                     "2 codes"},
        SubtitleCase{"CodesWithService", TK::RecoveryCodes,
                     {field("service", TEXT, "Mail"), field("codes", LONG_SECRET, "aaaa\n \nbbbb\n")},
                     "Mail" + DOT + "2 codes"},
        SubtitleCase{"SingleCode", TK::RecoveryCodes, {field("codes", LONG_SECRET, "only-one")}, "1 codes"},
        SubtitleCase{"NoCodes", TK::RecoveryCodes, {field("codes", LONG_SECRET, "")}, "0 codes"},
        SubtitleCase{"ApiServiceAndEnvironment", TK::ApiCredential,
                     {field("service", TEXT, "Stripe"), field("environment", FieldKind::Choice, "Staging")},
                     "Stripe" + DOT + "Staging"},
        SubtitleCase{"ServerFull", TK::ServerDatabase,
                     {field("host", TEXT, "db.internal"), field("username", TEXT, "root"), field("port", TEXT, "5432")},
                     "root@db.internal:5432"},
        SubtitleCase{"ServerNoPort", TK::ServerDatabase,
                     {field("host", TEXT, "db.internal"), field("username", TEXT, "root")}, "root@db.internal"},
        SubtitleCase{"ServerNoUserNoHost", TK::ServerDatabase, {field("port", TEXT, "22")}, ""},
        SubtitleCase{"ServerHostOnly", TK::ServerDatabase, {field("host", TEXT, "10.0.0.2")}, "@10.0.0.2"},
        SubtitleCase{"ServerUserAndPort", TK::ServerDatabase,
                     {field("username", TEXT, "admin"), field("port", TEXT, "22")}, "admin@:22"},
        SubtitleCase{"Wifi", TK::WifiNetwork, {field("ssid", TEXT, "Home"), field("security", FieldKind::Choice, "WPA3")},
                     "Home" + DOT + "WPA3"},
        SubtitleCase{"Licence", TK::SoftwareLicence, {field("product", TEXT, "Editor"), field("version", TEXT, "2.0")},
                     "Editor" + DOT + "2.0"},
        SubtitleCase{"Insurance", TK::InsuranceMedical, {field("plan", TEXT, "Gold")}, "Gold"},
        SubtitleCase{"NoteDate", TK::PrivateNote, {field("date", FieldKind::Date, "2026-01-31")}, "2026-01-31"},
        SubtitleCase{"NoteFirstDateEmpty", TK::PrivateNote,
                     {field("date", FieldKind::Date, ""), field("date", FieldKind::Date, "2026-01-31")}, ""},
        SubtitleCase{"BlankFirstNonEmptyText", TK::Blank,
                     {field("a", SECRET, "hidden"), field("b", TEXT, ""), field("c", TEXT, "shown")}, "shown"},
        SubtitleCase{"BlankWithoutText", TK::Blank,
                     {field("a", FieldKind::LongText, "long"), field("b", FieldKind::Date, "2026-01-01")}, ""},
        // A withheld kind under a display key reads as empty rather than leaking into the list.
        SubtitleCase{"SecretKindUnderDisplayKeyWithheld", TK::WifiNetwork,
                     {field("ssid", SECRET, "hidden-ssid"), field("security", FieldKind::Choice, "WPA2")}, "WPA2"},
        SubtitleCase{"SecretDateWithheld", TK::PrivateNote, {field("date", LONG_SECRET, "my diary")}, ""}),
    vault::test::CaseName{});

TEST(CardBrand, FirstMatchingRuleWins) {
  // The rules look at prefixes of different lengths: one digit for Visa, two for Mastercard (51 to
  // 55), Amex (34 and 37) and Discover's 65, four for Discover's 6011. A number too short to
  // decide, such as 601, falls back to `Card`.
  const std::pair<const char*, const char*> cases[] = {
      {"", "Card"},          {"4", "Visa"},           {"5", "Card"},          {"51", "Mastercard"},
      {"55", "Mastercard"},  {"50", "Card"},          {"56", "Card"},         {"34", "Amex"},
      {"37", "Amex"},        {"35", "Card"},          {"601", "Card"},        {"6011", "Discover"},
      {"60119", "Discover"}, {"65", "Discover"},      {"6512", "Discover"},   {"6", "Card"},
      {"4999", "Visa"},      {"3400000", "Amex"},     {"6010", "Card"},
  };
  for (const auto& [digits, brand] : cases) EXPECT_EQ(card_brand(digits), brand) << digits;
}

TEST(DigitsOnly, KeepsAsciiDigitsInOrder) {
  // The literal is split before the 4 because a hex escape takes in every hex digit that follows,
  // so an unsplit `\x954` would be read as one escape. The multi-byte characters are dropped
  // whole, leaving 1234.
  EXPECT_EQ(digits_only("a1 2-3\xD9\xA4\xEF\xBC\x95" "4").view(), "1234");
  EXPECT_EQ(digits_only("").view(), "");
  EXPECT_EQ(digits_only("no digits").view(), "");
}

TEST(JoinSubtitle, JoinsOnlyNonEmptyParts) {
  EXPECT_EQ(join_subtitle("", ""), "");
  EXPECT_EQ(join_subtitle("a", ""), "a");
  EXPECT_EQ(join_subtitle("", "b"), "b");
  EXPECT_EQ(join_subtitle("a", "b"), "a \xC2\xB7 b");
  // A blank is not empty, so both parts stay and the separator is put between them, which gives
  // two blanks on each side of its middle character.
  EXPECT_EQ(join_subtitle(" ", " "), "  \xC2\xB7  ");
}

TEST(ItemSummary, ContactSubtitleGoesByPresence) {
  // The loop runs for the comparison inside summary_json, with an empty email, a missing email and
  // no details at all. The subtitles themselves are checked below.
  for (const auto& contact : {contact_of("", "+1 555", "Acme"), contact_of(std::nullopt, "+1 555", "Acme"),
                              contact_of(std::nullopt, std::nullopt, std::nullopt)}) {
    (void)summary_json(item_of(contact));  // both forms agree
  }
  // An email that is present but empty still wins, so the subtitle is empty and the phone is not
  // tried. Only a missing email lets the phone through, and only a missing phone the company.
  EXPECT_EQ(item_summary(item_of(contact_of("", "+1 555", "Acme"))).subtitle, "");
  EXPECT_EQ(item_summary(item_of(contact_of("a@b", "+1 555", "Acme"))).subtitle, "a@b");
  EXPECT_EQ(item_summary(item_of(contact_of(std::nullopt, "+1 555", "Acme"))).subtitle, "+1 555");
  EXPECT_EQ(item_summary(item_of(contact_of(std::nullopt, std::nullopt, "Acme"))).subtitle, "Acme");
  EXPECT_EQ(item_summary(item_of(contact_of(std::nullopt, std::nullopt, std::nullopt))).subtitle, "");
}

// ---- JSON forms --------------------------------------------------------------------------

TEST(ItemSummaryJson, MembersInOrderTemplateOnlyForSecrets) {
  EXPECT_EQ(summary_json(login_item()),
            "{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"kind\":\"password\",\"title\":\"Mail\","
            "\"subtitle\":\"me@example.org\",\"updated\":1700000123456}");
  // The contact has only a phone, so its number becomes the subtitle, and the quotes in it must
  // come out escaped.
  EXPECT_EQ(summary_json(item_of(contact_of(std::nullopt, "+1 \"555\"", std::nullopt))),
            "{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"kind\":\"contact\",\"title\":\"Ada\","
            "\"subtitle\":\"+1 \\\"555\\\"\",\"updated\":1700000123456}");
  // For a secret, `template` stands between `subtitle` and `updated`; the other two kinds have no
  // such member. The accented letter in the title is written as its UTF-8 bytes, not as an escape.
  EXPECT_EQ(summary_json(secret_item(TK::Blank, {}, "T\xC3\xA9")),
            "{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"kind\":\"secret\",\"title\":\"T\xC3\xA9\","
            "\"subtitle\":\"\",\"template\":\"blank\",\"updated\":1700000123456}");
}

TEST(ItemSummaryJson, NegativeTimestampIsPlainInteger) {
  Item item = login_item();
  item.updated = -5;
  EXPECT_EQ(summary_json(item),
            "{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"kind\":\"password\",\"title\":\"Mail\","
            "\"subtitle\":\"me@example.org\",\"updated\":-5}");
}

TEST(ItemKindJson, WritesTheName) {
  JsonWriter writer;
  // Each call writes a bare string value, so an array is opened around them to make the three one
  // valid JSON text.
  writer.start_array();
  item_kind_to_json(ItemKind::Password, writer);
  item_kind_to_json(ItemKind::Contact, writer);
  item_kind_to_json(ItemKind::Secret, writer);
  writer.end_array();
  EXPECT_EQ(writer.view(), "[\"password\",\"contact\",\"secret\"]");
}

TotpConfig totp(std::optional<std::string_view> issuer, std::optional<std::string_view> account) {
  TotpConfig config;
  // Every config has a secret, so the exact texts of the detail tests also prove that it is
  // missing from the view.
  config.secret = SecretString("JBFHX9CSUMMI2IFV");
  if (issuer) config.issuer = SecretString(*issuer);
  if (account) config.account = SecretString(*account);
  return config;
}

TEST(ItemDetailJson, LoginCarriesTotpPresenceButNeverPasswordOrSecret) {
  // The detail form begins with `kind` and then `id`, the reverse of the summary. Without a TOTP
  // config `has_totp` is still written, as false, and the issuer and account members are left out.
  EXPECT_EQ(detail_json(login_item()),
            "{\"kind\":\"password\",\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"title\":\"Mail\","
            "\"username\":\"me@example.org\",\"has_totp\":false,\"created\":1700000000000,"
            "\"updated\":1700000123456}");
  EXPECT_EQ(detail_json(login_item(totp(std::nullopt, "me"))),
            "{\"kind\":\"password\",\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"title\":\"Mail\","
            "\"username\":\"me@example.org\",\"has_totp\":true,\"totp_account\":\"me\",\"created\":1700000000000,"
            "\"updated\":1700000123456}");

  // The empty url and the empty account are present, so both are written as empty strings. In the
  // case above, the unset issuer has no member at all.
  Item full = login_item(totp("Example", ""));
  auto& login = std::get<Password>(full.data);
  login.url = SecretString("");
  login.notes = SecretString("n");
  EXPECT_EQ(detail_json(full),
            "{\"kind\":\"password\",\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"title\":\"Mail\","
            "\"username\":\"me@example.org\",\"url\":\"\",\"notes\":\"n\",\"has_totp\":true,"
            "\"totp_issuer\":\"Example\",\"totp_account\":\"\",\"created\":1700000000000,"
            "\"updated\":1700000123456}");
}

TEST(ItemDetailJson, ContactOptionalMembersAbsentExactlyWhenStoredAbsent) {
  // The email is set but empty and is written, while the unset phone leaves a gap between `email`
  // and `company`.
  Item item = item_of(contact_of("", std::nullopt, "Acme"));
  std::get<Contact>(item.data).notes = SecretString("line\nbreak");
  EXPECT_EQ(detail_json(item),
            "{\"kind\":\"contact\",\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"name\":\"Ada\","
            "\"email\":\"\",\"company\":\"Acme\",\"notes\":\"line\\nbreak\",\"created\":1700000000000,"
            "\"updated\":1700000123456}");
}

TEST(ItemDetailJson, SecretFieldsAreMaskedInStoredOrder) {
  // The two withheld kinds lose their `value` member entirely instead of showing an empty one.
  // What remains is `has_value`, true for `sk_live` and false for the empty blob, so a reader of
  // the view can tell whether anything is stored. Visible kinds carry both members, even when the
  // value is empty.
  Item item = secret_item(TK::ApiCredential, {field("secret", SECRET, "sk_live", "API Secret Key"),
                                              field("service", TEXT, "", "Service"),
                                              field("notes2", FieldKind::LongText, "x", "More"),
                                              field("blob", LONG_SECRET, "", "Blob")});
  EXPECT_EQ(detail_json(item),
            "{\"kind\":\"secret\",\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"title\":\"My secret\","
            "\"template\":\"api-credential\",\"fields\":["
            "{\"key\":\"secret\",\"label\":\"API Secret Key\",\"kind\":\"secret\",\"has_value\":true},"
            "{\"key\":\"service\",\"label\":\"Service\",\"kind\":\"text\",\"value\":\"\",\"has_value\":false},"
            "{\"key\":\"notes2\",\"label\":\"More\",\"kind\":\"long-text\",\"value\":\"x\",\"has_value\":true},"
            "{\"key\":\"blob\",\"label\":\"Blob\",\"kind\":\"long-secret\",\"has_value\":false}],"
            "\"created\":1700000000000,\"updated\":1700000123456}");
  // A secret without fields still gets an empty `fields` list.
  EXPECT_EQ(detail_json(secret_item(TK::Blank, {})),
            "{\"kind\":\"secret\",\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"title\":\"My secret\","
            "\"template\":\"blank\",\"fields\":[],\"created\":1700000000000,\"updated\":1700000123456}");
}

TEST(MaskedFields, BlanksCountAsAValue) {
  // `has_value` asks only whether the stored text is empty and does not trim it, so a single blank
  // gives true for a visible and for a withheld field alike.
  EXPECT_EQ(detail_json(secret_item(TK::Blank, {field("k", FieldKind::Date, " "), field("s", SECRET, " ")})),
            "{\"kind\":\"secret\",\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\",\"title\":\"My secret\","
            "\"template\":\"blank\",\"fields\":["
            "{\"key\":\"k\",\"label\":\"Label\",\"kind\":\"date\",\"value\":\" \",\"has_value\":true},"
            "{\"key\":\"s\",\"label\":\"Label\",\"kind\":\"secret\",\"has_value\":true}],"
            "\"created\":1700000000000,\"updated\":1700000123456}");
}

// ---- no withheld value in any view ------------------------------------------------------

// Every withheld value carries this marker; no view's JSON may hold it.
constexpr std::string_view MARK = "ZqxWithheld";

// Neither the marker nor the hyphen holds a digit, so a marked card number still reduces to its
// own digits. withheld("password") gives `ZqxWithheld-password`.
std::string withheld(std::string_view what) { return std::string(MARK) + "-" + std::string(what); }

std::vector<Item> every_kind_of_item() {
  std::vector<Item> items;

  Password login;
  login.title = SecretString("Login");
  login.username = SecretString("user");
  login.password = SecretString(withheld("password"));
  login.url = SecretString("https://example.org");
  login.notes = SecretString("notes");
  TotpConfig config = totp("Issuer", "Account");
  // Replaces the fixed secret set by totp(), which carries no marker and would slip past the
  // search.
  config.secret = SecretString(withheld("TOTPSECRET"));
  login.totp = config;
  items.push_back(item_of(std::move(login)));

  items.push_back(item_of(contact_of("a@b", "1", "c")));

  // Each template with its own fields, every withheld one holding a marked value; the
  // card number and the codes are the two whose reduced forms appear by design.
  for (const Template& entry : TEMPLATES) {
    std::vector<Field> fields;
    for (const TemplateField& offered : entry.fields) {
      // The field's kind alone decides: withheld kinds get a marked value, and the rest get one
      // that starts with `shown-` and may appear in a view.
      std::string value = is_secret_field_kind(offered.kind) ? withheld(offered.key) : "shown-" + std::string(offered.key);
      // Real digits are needed here so that the card rule has something to reduce. It may show
      // Visa and 9010, and the test below searches for the first twelve digits, 400012345678.
      if (offered.key == "card_number") value = withheld("4000123456789010");
      fields.push_back(field(offered.key, offered.kind, value, offered.label));
    }
    // A secret of every kind under every display key that a subtitle rule reads.
    for (std::string_view key : {"bank_name", "currency", "provider", "registered_number", "wallet_name", "network",
                                 "document_type", "issuing_country", "service", "environment", "username", "host",
                                 "port", "ssid", "security", "product", "version", "plan", "date"}) {
      // A copy, because the template's own fields are needed again for the next key and once more
      // after the loop.
      std::vector<Field> shadowed = fields;
      // Both go in at the front, so the long secret ends up first and the secret second, ahead of
      // the template's own field with that key. As a subtitle rule takes the first field with its
      // key, it meets a withheld value before a visible one.
      shadowed.insert(shadowed.begin(), field(key, SECRET, withheld(key)));
      shadowed.insert(shadowed.begin(), field(key, LONG_SECRET, withheld(key)));
      items.push_back(secret_item(entry.id, std::move(shadowed)));
    }
    // The fields can be moved only here, after the loop over the keys has made its last copy.
    items.push_back(secret_item(entry.id, std::move(fields)));
  }
  // Two withheld fields stand before the only text field, so the rule for blank secrets has to
  // pass over them to reach `visible`.
  items.push_back(secret_item(TK::Blank, {field("s", SECRET, withheld("blank-secret")),
                                          field("l", LONG_SECRET, withheld("blank-long")),
                                          field("t", TEXT, "visible")}));
  return items;
}

TEST(ItemViews, NoWithheldValueReachesAnyView) {
  const std::vector<Item> items = every_kind_of_item();
  // Guards against a search that passes because there was little to search. Each template adds 20
  // items, one for each of the 19 keys and one plain, and three more stand outside the loop, so
  // ten templates give 203.
  ASSERT_GT(items.size(), 200u);
  for (const Item& item : items) {
    // This covers both ways of writing the summary, since the helper fails if they differ.
    const std::string summary = summary_json(item);
    const std::string detail = detail_json(item);
    for (const std::string& json : {summary, detail}) {
      EXPECT_EQ(json.find(MARK), std::string::npos) << json;
      // Of the card number only brand and last four digits may show.
      EXPECT_EQ(json.find("400012345678"), std::string::npos) << json;
    }
  }
}

TEST(ItemViews, CardAndCodesAppearOnlyReduced) {
  // The stored text begins with the marker, and the subtitle must contain neither that nor the
  // first twelve digits. Only the digits count: 4000123456789010 starts with 4 and ends in 9010.
  const ItemSummary card = item_summary(
      secret_item(TK::PaymentCard, {field("card_number", SECRET, withheld("4000 1234 5678 9010"))}));
  EXPECT_EQ(card.subtitle, "Visa" + DOT + BULLETS2 + "9010");
  // The marker is joined to the first code and adds no line of its own, so the text has three
  // lines that are not blank and the count is 3.
  const ItemSummary codes =
      item_summary(secret_item(TK::RecoveryCodes, {field("codes", LONG_SECRET, withheld("a\nb\nc"))}));
  EXPECT_EQ(codes.subtitle, "3 codes");
}

}  // namespace
}  // namespace vault::core
