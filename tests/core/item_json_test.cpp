/*
 * Checks the JSON form of a stored item in both directions. Items are written by write_item, read
 * by read_item, and sent through both by reread, so that most tests can compare whole texts byte
 * for byte. Expected texts are mostly built from HEAD, which carries the id and the two
 * timestamps, followed by the members from `kind` onwards, and make_item uses the same id and
 * times so that the two sides agree. Refused input is held in a table that pairs each text with
 * its exact error, which makes both the wording and the order of the checks part of what is fixed
 * here.
 */
#include "core/item_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include "support/case_name.hpp"

namespace vault::core {
namespace {

// This must stay in lower case with hyphens, the form the writer gives back. An upper-case
// spelling would still be read, but the texts built from HEAD would no longer match the output.
constexpr const char* ID = "67e55044-10b1-426f-9247-bb680e5fe0c8";
// Opens the object and ends with a comma, so whatever is appended has to begin with a member and
// bring the closing brace. The two times must equal those in make_item.
const std::string HEAD = std::string(R"({"id":")") + ID + R"(","created":1700000000000,"updated":1700000001000,)";

// The text is copied into a string while the local writer is still alive, so nothing returned
// refers to storage that ends with this call.
std::string write_item(const Item& item) {
  JsonWriter writer;
  item_to_json(item, writer);
  return std::string(writer.view());
}

// A failure of the parser and a failure of the item reader come back through the same result type,
// so a test that looks at the error sees one message whichever stage refused the text.
JsonResult<Item> read_item(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return json_fail(document.error());
  return item_from_json(*document);
}

// Reads `text` and writes it back.
std::string reread(std::string_view text) {
  // The check has to be the non-fatal kind, because a fatal one needs a function that returns
  // void. On failure the empty string is returned instead of dereferencing a missing item, and the
  // caller's comparison with a non-empty text then fails as well.
  auto item = read_item(text);
  EXPECT_TRUE(item) << (item ? "" : item.error());
  return item ? write_item(*item) : std::string();
}

// Walks the kinds by numeric value. The template loop follows TEMPLATE_KIND_COUNT, but the bounds
// 6 and 3 are literals, so a new field kind or item kind is covered only once they are raised. A
// lookup that finds nothing also compares unequal to the kind and fails.
TEST(KindNames, EveryKindRoundTripsAndMatchingIsExact) {
  for (std::uint8_t i = 0; i < 6; ++i) {
    const auto kind = static_cast<FieldKind>(i);
    EXPECT_EQ(field_kind_from_name(field_kind_name(kind)), kind);
  }
  for (std::uint8_t i = 0; i < TEMPLATE_KIND_COUNT; ++i) {
    const auto kind = static_cast<TemplateKind>(i);
    EXPECT_EQ(template_kind_from_id(template_kind_id(kind)), kind);
  }
  for (std::uint8_t i = 0; i < 3; ++i) {
    const auto kind = static_cast<ItemKind>(i);
    EXPECT_EQ(item_kind_from_name(item_kind_name(kind)), kind);
  }
  // The loops above would still pass if a name were misspelt the same way in both directions, so
  // some names are also compared with literals.
  EXPECT_EQ(field_kind_name(FieldKind::LongSecret), "long-secret");
  EXPECT_EQ(template_kind_id(TemplateKind::Blank), "blank");
  EXPECT_EQ(template_kind_id(TemplateKind::SoftwareLicence), "software-licence");
  EXPECT_EQ(template_kind_id(TemplateKind::PrivateNote), "private-note");
  // Near misses: wrong case, an underscore for a hyphen, a trailing blank, the empty string, and
  // `password`, which names an item kind but not a field kind.
  for (const char* wrong : {"Text", "long_text", "secret ", "", "password"}) {
    EXPECT_FALSE(field_kind_from_name(wrong)) << wrong;
  }
  // The spelling with `license` is refused as well: only `software-licence` names that template.
  for (const char* wrong : {"Bank-account", "bank_account", "software-license", "BLANK"}) {
    EXPECT_FALSE(template_kind_from_id(wrong)) << wrong;
  }
  for (const char* wrong : {"Password", "login", "secrets"}) {
    EXPECT_FALSE(item_kind_from_name(wrong)) << wrong;
  }
}

// ---- The written form ------------------------------------------------------------------------

Item make_item(ItemData data) {
  // The parse result is dereferenced without a check, which holds because ID is a constant in
  // valid form. The initialisers follow the member order of Item: id, created, updated, data.
  return Item{*try_parse_item_id(ID), 1700000000000, 1700000001000, std::move(data)};
}

TEST(ItemToJson, LoginWritesEveryMemberInOrder) {
  Password login;
  login.title = SecretString("Mail \"home\"");
  login.username = SecretString("ana@example.org");
  // In memory this is p, a backslash, w, a line feed, a blank and é. The expected text is a raw
  // literal, so it shows the JSON escapes for the backslash and the line feed, while é goes out
  // unescaped.
  login.password = SecretString("p\\w\n é");
  // A url that is set but empty must still be written, as `"url":""`.
  login.url = SecretString("");
  login.notes = SecretString("n");
  // The account is left unset, so the expected text goes straight from `issuer` to `algorithm`.
  // Absent members are thus left out inside the nested object too.
  TotpConfig totp;
  totp.secret = SecretString("JBFHX9CSUMMI2IFV");
  totp.issuer = SecretString("Acme");
  totp.algorithm = TotpAlgorithm::Sha512;
  totp.digits = 8;
  totp.period = 60;
  login.totp = totp;
  EXPECT_EQ(write_item(make_item(std::move(login))),
            HEAD + R"("kind":"password","title":"Mail \"home\"","username":"ana@example.org",)"
                   R"("password":"p\\w\n é","url":"","notes":"n","totp":{"secret":"JBSWY3DPEHPK3PXP",)"
                   R"("issuer":"Acme","algorithm":"SHA512","digits":8,"period":60}})");
}

TEST(ItemToJson, AbsentOptionalsAreLeftOutAndEmptyOnesWritten) {
  Contact contact;
  contact.name = SecretString("Ana");
  contact.notes = SecretString("");
  EXPECT_EQ(write_item(make_item(std::move(contact))), HEAD + R"("kind":"contact","name":"Ana","notes":""})");

  // The username is never set here and still appears as an empty string, because it is not
  // optional and the reader refuses a login without it. The unset url, notes and totp leave no
  // trace.
  Password login;
  login.title = SecretString("t");
  login.password = SecretString("p");
  EXPECT_EQ(write_item(make_item(std::move(login))),
            HEAD + R"("kind":"password","title":"t","username":"","password":"p"})");
}

TEST(ItemToJson, SecretWritesFieldsAndEmptyList) {
  Secret secret;
  secret.title = SecretString("Card");
  secret.template_kind = TemplateKind::PaymentCard;
  // The secret is copied, not moved, because it is extended below. The empty list has to be
  // written as `[]`, since the reader rejects a secret that has no `fields` member.
  EXPECT_EQ(write_item(make_item(secret)), HEAD + R"("kind":"secret","title":"Card","template":"payment-card","fields":[]})");

  // The value of a secret field is written in full. This form has to carry the data back, so
  // nothing is masked in it.
  secret.fields.push_back(Field{SecretString("number"), SecretString("Number"), FieldKind::Secret, SecretString("4111")});
  // A field's value is not optional, so an empty one is still written as `"value":""`.
  secret.fields.push_back(Field{SecretString("exp"), SecretString("Expiry"), FieldKind::Date, SecretString("")});
  secret.notes = SecretString("x");
  EXPECT_EQ(write_item(make_item(std::move(secret))),
            HEAD + R"("kind":"secret","title":"Card","template":"payment-card","fields":[)"
                   R"({"key":"number","label":"Number","kind":"secret","value":"4111"},)"
                   R"({"key":"exp","label":"Expiry","kind":"date","value":""}],"notes":"x"})");
}

TEST(ItemToJson, NegativeTimestampsKeepTheirSign) {
  Contact contact;
  contact.name = SecretString("a");
  Item item = make_item(std::move(contact));
  item.created = -1;
  // The smallest 64-bit value has no positive counterpart, so code that negated it before printing
  // its digits would overflow. HEAD cannot be used for the expected text, as its timestamps are
  // positive.
  item.updated = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(write_item(item), std::string(R"({"id":")") + ID +
                                  R"(","created":-1,"updated":-9223372036854775808,"kind":"contact","name":"a"})");
}

// ---- Round trips: written bytes read back and write the same bytes ---------------------------

struct RoundTripCase {
  // CaseName serves as the name generator of the suite. GoogleTest wants such names to be unique
  // within a suite and made of letters, digits and underscores.
  const char* name;
  // Everything after HEAD, including the brace that closes the object.
  const char* content;
};

class ItemRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Works only for texts already in the writer's own form: its member order, no blanks between
// tokens and its choice of escapes. Input in another form belongs in the reader tests further
// down.
TEST_P(ItemRoundTrip, WriteReadWriteGivesIdenticalBytes) {
  const std::string text = HEAD + GetParam().content;
  EXPECT_EQ(reread(text), text);
}

// The values sit on edges. The period 4294967295 is the largest unsigned 32-bit number, zero
// digits are accepted, the blank inside the secret `AB CD` is kept, and an empty issuer stays
// different from an absent one. Control characters keep their form too: a tab uses the short
// escape, while character 1 needs the four-digit one.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ItemRoundTrip,
    ::testing::Values(
        RoundTripCase{"minimal_login", R"("kind":"password","title":"t","username":"","password":" "})"},
        RoundTripCase{"login_with_empty_optionals",
                      R"("kind":"password","title":"t","username":"u","password":"p","url":"","notes":"","totp":{"secret":"AB CD","algorithm":"SHA1","digits":6,"period":30}})"},
        RoundTripCase{"login_full_unicode",
                      R"("kind":"password","title":"t","username":"u","password":"p","url":"https://é.example/中","totp":{"secret":"X","issuer":"","account":"a","algorithm":"SHA256","digits":0,"period":4294967295}})"},
        RoundTripCase{"minimal_contact", R"("kind":"contact","name":"n"})"},
        RoundTripCase{"full_contact",
                      R"("kind":"contact","name":"n","email":"","phone":"1","company":"c","notes":"\u0001\t"})"},
        RoundTripCase{"secret_without_fields", R"("kind":"secret","title":"t","template":"blank","fields":[]})"},
        RoundTripCase{"secret_with_fields",
                      R"("kind":"secret","title":"t","template":"private-note","fields":[{"key":"k","label":"l","kind":"long-secret","value":""},{"key":"c","label":"C","kind":"choice","value":"x"}],"notes":""})"}),
    vault::test::CaseName{});

// Gives each template a secret with six fields, one per field kind. All six have the key `k`,
// which shows that a repeated field key within the list is no error, unlike a repeated member of a
// JSON object.
TEST(ItemRoundTrip, EveryTemplateAndFieldKindRoundTrips) {
  for (std::uint8_t t = 0; t < TEMPLATE_KIND_COUNT; ++t) {
    Secret secret;
    secret.title = SecretString("s");
    secret.template_kind = static_cast<TemplateKind>(t);
    for (std::uint8_t k = 0; k < 6; ++k) {
      secret.fields.push_back(Field{SecretString("k"), SecretString("l"), static_cast<FieldKind>(k), SecretString("v")});
    }
    const std::string text = write_item(make_item(std::move(secret)));
    auto item = read_item(text);
    ASSERT_TRUE(item) << text;
    const auto& read = std::get<Secret>(item->data);
    // Comparing bytes alone is not enough: if two templates shared one name, the text would still
    // come back unchanged, and only the kind that was read would reveal the mix-up. The same goes
    // for the field kinds below.
    EXPECT_EQ(read.template_kind, static_cast<TemplateKind>(t));
    for (std::uint8_t k = 0; k < 6; ++k) EXPECT_EQ(read.fields[k].kind, static_cast<FieldKind>(k));
    EXPECT_EQ(write_item(*item), text);
  }
}

// ---- What the reader accepts -----------------------------------------------------------------

TEST(ItemFromJson, AbsentEmptyAndNullOptionalsKeepTheirState) {
  // An optional member can arrive in three ways: left out, empty or null. Absent and null both
  // read as no value, while the empty string reads as a value that is present.
  auto absent = read_item(HEAD + R"("kind":"password","title":"t","username":"u","password":"p"})");
  auto empty = read_item(HEAD + R"("kind":"password","title":"t","username":"u","password":"p","url":""})");
  auto null = read_item(HEAD + R"("kind":"password","title":"t","username":"u","password":"p","url":null,"totp":null})");
  ASSERT_TRUE(absent && empty && null);
  EXPECT_FALSE(std::get<Password>(absent->data).url.has_value());
  // Must be a fatal check, because the next line dereferences the optional.
  ASSERT_TRUE(std::get<Password>(empty->data).url.has_value());
  EXPECT_EQ(*std::get<Password>(empty->data).url, "");
  EXPECT_FALSE(std::get<Password>(null->data).url.has_value());
  EXPECT_FALSE(std::get<Password>(null->data).totp.has_value());
  // Null is not kept as such: once read it is the same as absent, so it is not written again.
  EXPECT_EQ(write_item(*null), write_item(*absent));
}

TEST(ItemFromJson, KeysInAnyOrderReadTheSame) {
  const std::string written = HEAD + R"("kind":"password","title":"t","username":"u","password":"p","notes":"n"})";
  // Here `kind` comes first and `id` last, so the reader cannot depend on having seen one member
  // before another. The writer then puts the members back into its own order.
  const std::string shuffled = std::string(R"({"kind":"password","password":"p","created":1700000000000,"notes":"n",)") +
                               R"("title":"t","updated":1700000001000,"username":"u","id":")" + ID + R"("})";
  EXPECT_EQ(reread(shuffled), written);
}

TEST(ItemFromJson, KeysOfOtherKindsAndUnknownKeysAreDropped) {
  // Members that do not belong to the item's kind are not even checked for type or value. A login
  // is read although `name` is a number and `template` names no template, and both are gone from
  // the output.
  EXPECT_EQ(reread(HEAD + R"("color":[1,{"a":null}],"kind":"password","email":"x","title":"t","username":"u",)"
                          R"("password":"p","template":"nope","name":5})"),
            HEAD + R"("kind":"password","title":"t","username":"u","password":"p"})");
  EXPECT_EQ(reread(HEAD + R"("kind":"contact","name":"n","title":7,"fields":{}})"), HEAD + R"("kind":"contact","name":"n"})");
  // The same dropping applies one level down: the unknown `hint` inside a field entry disappears.
  EXPECT_EQ(reread(HEAD + R"("kind":"secret","title":"t","template":"blank","fields":[{"key":"k","label":"l","kind":"text","value":"v","hint":1}],"url":3})"),
            HEAD + R"("kind":"secret","title":"t","template":"blank","fields":[{"key":"k","label":"l","kind":"text","value":"v"}]})");
}

TEST(ItemFromJson, IdInAnyStandardFormIsWrittenBackCanonical) {
  // Starts with the quote that closes the id, so each text is the opening part, one spelling of
  // the id and this tail.
  const std::string tail = R"(","created":1700000000000,"updated":1700000001000,"kind":"contact","name":"n"})";
  // Upper case, braces, no hyphens and the URN prefix all stand for the same id, and each is
  // written back as ID.
  for (const char* form : {"67E55044-10B1-426F-9247-BB680E5FE0C8", "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
                           "67e5504410b1426f9247bb680e5fe0c8", "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"}) {
    EXPECT_EQ(reread(std::string(R"({"id":")") + form + tail), std::string(R"({"id":")") + ID + tail) << form;
  }
}

TEST(ItemFromJson, TimestampsSpanTheSigned64BitRange) {
  // Both ends of the range are accepted. One more than the upper end, 9223372036854775808, is
  // refused in the table of bad items below.
  auto item = read_item(std::string(R"({"id":")") + ID +
                        R"(","created":-9223372036854775808,"updated":9223372036854775807,"kind":"contact","name":"n"})");
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->created, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(item->updated, std::numeric_limits<std::int64_t>::max());
}

// ---- What the reader refuses: an error, never a crash ----------------------------------------

struct BadItem {
  const char* name;
  // Held as strings and not as character pointers, because most cases are put together at run time
  // from HEAD, ID and the parts below.
  std::string json;
  std::string reason;
};

class ItemFromJsonRefuses : public ::testing::TestWithParam<BadItem> {};

// The whole message is compared, so a change of wording in the reader has to be matched in the
// table.
TEST_P(ItemFromJsonRefuses, WithItsReason) {
  auto item = read_item(GetParam().json);
  ASSERT_FALSE(item) << GetParam().json;
  EXPECT_EQ(item.error(), GetParam().reason);
}

// These three parts carry no comma or brace at either end, so a case can set them between other
// members and must add both itself.
const std::string LOGIN = R"("kind":"password","title":"t","username":"u","password":"p")";
const std::string CONTACT = R"("kind":"contact","name":"n")";
const std::string SECRET_MEMBERS = R"("kind":"secret","title":"t","template":"blank")";
// Unlike HEAD this supplies the id alone, which leaves a case free to omit, repeat or misuse the
// timestamps.
std::string with_id(const std::string& rest) { return std::string(R"({"id":")") + ID + "\"," + rest; }
// Closes both the list and the object, so a case passes only the list's elements.
std::string secret_with_fields(const std::string& members) { return HEAD + SECRET_MEMBERS + R"(,"fields":[)" + members + "]}"; }

// Where several things are wrong, the cases settle which is reported: with `id` and `kind` both
// missing it is `id`, a login holding only its kind lacks `title`, and a field holding only its
// kind lacks `key`. Errors inside nested values carry a prefix, with fields counted from zero, so
// the second bad field gives `fields[1]:`. A repeated key is refused even where a single one would
// be dropped, and 1e3 is not taken as an integer although its value is whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemFromJsonRefuses,
    ::testing::Values(
        BadItem{"array", "[]", "invalid type: an array, expected an object"},
        BadItem{"string", "\"x\"", "invalid type: a string, expected an object"},
        BadItem{"null", "null", "invalid type: null, expected an object"},
        BadItem{"missing_id", R"({"created":1,"updated":1,)" + CONTACT + "}", "missing field `id`"},
        BadItem{"missing_created_before_updated", with_id(CONTACT + "}"), "missing field `created`"},
        BadItem{"missing_updated", with_id(R"("created":1,)" + CONTACT + "}"), "missing field `updated`"},
        BadItem{"missing_id_reported_before_kind", R"({"created":1,"updated":1})", "missing field `id`"},
        BadItem{"id_not_a_uuid", R"({"id":"67e55044-10b1-426f-9247","created":1,"updated":1,)" + CONTACT + "}",
                "invalid value for `id`: not a UUID"},
        BadItem{"id_as_number", R"({"id":5,"created":1,"updated":1,)" + CONTACT + "}",
                "invalid type for `id`: an integer, expected a string"},
        BadItem{"created_fraction", with_id(R"("created":1.5,"updated":1,)" + CONTACT + "}"),
                "invalid type for `created`: a number, expected an integer"},
        BadItem{"created_exponent", with_id(R"("created":1e3,"updated":1,)" + CONTACT + "}"),
                "invalid type for `created`: a number, expected an integer"},
        BadItem{"created_as_string", with_id(R"("created":"1","updated":1,)" + CONTACT + "}"),
                "invalid type for `created`: a string, expected an integer"},
        BadItem{"updated_beyond_64_bits", with_id(R"("created":1,"updated":9223372036854775808,)" + CONTACT + "}"),
                "invalid value for `updated`: integer out of range -9223372036854775808 to 9223372036854775807"},
        BadItem{"duplicate_id", with_id(R"("id":")" + std::string(ID) + R"(","created":1,"updated":1,)" + CONTACT + "}"),
                "duplicate field `id`"},
        BadItem{"duplicate_created", with_id(R"("created":1,"created":1,"updated":1,)" + CONTACT + "}"),
                "duplicate field `created`"},
        BadItem{"duplicate_kind", HEAD + R"("kind":"contact",)" + CONTACT + "}", "duplicate field `kind`"},
        BadItem{"duplicate_unknown_key", HEAD + R"("color":1,"color":2,)" + CONTACT + "}", "duplicate field `color`"},
        BadItem{"duplicate_field_key", HEAD + CONTACT + R"(,"name":"m"})", "duplicate field `name`"},
        BadItem{"duplicate_key_of_other_kind", HEAD + CONTACT + R"(,"url":"a","url":"b"})", "duplicate field `url`"},
        BadItem{"missing_kind", HEAD + R"("name":"n"})", "missing field `kind`"},
        BadItem{"kind_capitalised", HEAD + R"("kind":"Password","title":"t","username":"u","password":"p"})",
                "unknown variant `Password`, expected one of `password`, `contact`, `secret`"},
        BadItem{"kind_unknown", HEAD + R"("kind":"note","title":"t"})",
                "unknown variant `note`, expected one of `password`, `contact`, `secret`"},
        BadItem{"kind_as_integer", HEAD + R"("kind":0,"title":"t","username":"u","password":"p"})",
                "invalid type for `kind`: an integer, expected a string"},
        BadItem{"login_missing_title_first", HEAD + R"("kind":"password"})", "missing field `title`"},
        BadItem{"login_missing_username", HEAD + R"("kind":"password","title":"t","password":"p"})",
                "missing field `username`"},
        BadItem{"login_missing_password", HEAD + R"("kind":"password","title":"t","username":"u"})",
                "missing field `password`"},
        BadItem{"login_title_null", HEAD + R"("kind":"password","title":null,"username":"u","password":"p"})",
                "invalid type for `title`: null, expected a string"},
        BadItem{"login_url_number", HEAD + LOGIN + R"(,"url":1})",
                "invalid type for `url`: an integer, expected a string or null"},
        BadItem{"login_totp_array", HEAD + LOGIN + R"(,"totp":[]})",
                "totp: invalid type: an array, expected an object"},
        BadItem{"login_totp_without_secret", HEAD + LOGIN + R"(,"totp":{"digits":6}})", "totp: missing field `secret`"},
        BadItem{"login_totp_lower_case_algorithm", HEAD + LOGIN + R"(,"totp":{"secret":"A","algorithm":"sha256"}})",
                "totp: unknown variant `sha256`, expected one of `SHA1`, `SHA256`, `SHA512`"},
        BadItem{"contact_missing_name", HEAD + R"("kind":"contact","email":"a@b"})", "missing field `name`"},
        BadItem{"contact_email_bool", HEAD + CONTACT + R"(,"email":true})",
                "invalid type for `email`: a boolean, expected a string or null"},
        BadItem{"secret_missing_title", HEAD + R"("kind":"secret","template":"blank","fields":[]})",
                "missing field `title`"},
        BadItem{"secret_missing_template", HEAD + R"("kind":"secret","title":"t","fields":[]})",
                "missing field `template`"},
        BadItem{"secret_missing_fields", HEAD + SECRET_MEMBERS + "}", "missing field `fields`"},
        BadItem{"secret_fields_null", HEAD + SECRET_MEMBERS + R"(,"fields":null})",
                "invalid type for `fields`: null, expected an array"},
        BadItem{"template_capitalised", HEAD + R"("kind":"secret","title":"t","template":"Bank-account","fields":[]})",
                "unknown variant `Bank-account`, expected one of `blank`, `bank-account`, `payment-card`, `mobile-money`, "
                "`crypto-wallet`, `identity-document`, `recovery-codes`, `api-credential`, `server-database`, "
                "`wifi-network`, `software-licence`, `insurance-medical`, `private-note`"},
        BadItem{"template_as_integer", HEAD + R"("kind":"secret","title":"t","template":1,"fields":[]})",
                "invalid type for `template`: an integer, expected a string"},
        BadItem{"field_as_array", secret_with_fields(R"(["k","l","text","v"])"),
                "fields[0]: invalid type: an array, expected an object"},
        BadItem{"field_missing_value", secret_with_fields(R"({"key":"k","label":"l","kind":"text"})"),
                "fields[0]: missing field `value`"},
        BadItem{"field_missing_key_first", secret_with_fields(R"({"kind":"text"})"), "fields[0]: missing field `key`"},
        BadItem{"field_missing_kind", secret_with_fields(R"({"key":"k","label":"l","value":"v"})"),
                "fields[0]: missing field `kind`"},
        BadItem{"field_value_null", secret_with_fields(R"({"key":"k","label":"l","kind":"text","value":null})"),
                "fields[0]: invalid type for `value`: null, expected a string"},
        BadItem{"field_kind_password", secret_with_fields(R"({"key":"k","label":"l","kind":"password","value":""})"),
                "fields[0]: unknown variant `password`, expected one of `text`, `secret`, `long-text`, `long-secret`, `date`, "
                "`choice`"},
        BadItem{"second_field_bad",
                secret_with_fields(R"({"key":"k","label":"l","kind":"text","value":""},{"key":"k","label":"l","kind":"Text","value":""})"),
                "fields[1]: unknown variant `Text`, expected one of `text`, `secret`, `long-text`, `long-secret`, `date`, "
                "`choice`"},
        BadItem{"field_duplicate_unknown_key", secret_with_fields(R"({"key":"k","label":"l","kind":"text","value":"","x":1,"x":1})"),
                "fields[0]: duplicate field `x`"}),
    vault::test::CaseName{});

TEST(ItemFromJson, FieldReaderWorksOnItsOwn) {
  // The members come in the reverse of the written order with an unknown one at the end, so lookup
  // by key and dropping are checked for the field functions without an item around them.
  auto document = parse_json(R"({"value":"v","kind":"long-text","label":"L","key":"k","extra":[1]})");
  ASSERT_TRUE(document);
  auto read = field_from_json(*document);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->key, "k");
  EXPECT_EQ(read->label, "L");
  EXPECT_EQ(read->kind, FieldKind::LongText);
  EXPECT_EQ(read->value, "v");
  JsonWriter writer;
  field_to_json(*read, writer);
  EXPECT_EQ(writer.view(), R"({"key":"k","label":"L","kind":"long-text","value":"v"})");
}

TEST(ItemFromJson, DeeplyNestedUnknownValueIsSkippedWithoutRecursion) {
  // 200000 open brackets and as many closing ones. Code that used a stack frame per level could
  // run out of stack, so parsing, skipping and releasing the value all have to manage without
  // that.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_EQ(reread(HEAD + R"("extra":)" + deep + "," + CONTACT + "}"), HEAD + CONTACT + "}");
}

TEST(ItemFromJson, DeeplyNestedKnownValueIsAnError) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The same nesting now sits under a member that is read. The outermost array is a valid list,
  // but its first element is an array where an object is needed, hence the error for `fields[0]`.
  auto item = read_item(HEAD + R"("kind":"secret","title":"t","template":"blank","fields":)" + deep + "}");
  ASSERT_FALSE(item);
  EXPECT_EQ(item.error(), "fields[0]: invalid type: an array, expected an object");
}

}  // namespace
}  // namespace vault::core
