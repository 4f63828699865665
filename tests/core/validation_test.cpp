/*
 * Pins down the limits, the messages and above all the order of the validation rules. The helpers
 * at the top build the expected errors, so a row states just a label and a limit. Item rules run
 * through one parameterized test: each row starts from a valid login, contact or secret, edits it,
 * and names the first error expected or none. Settings and payload rules follow, with inputs that
 * break several rules at once to show which is checked first. Where a limit is tested from both
 * sides, the two values differ by one.
 */
#include "core/validation.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include "support/case_name.hpp"

namespace vault::core {
namespace {

// The count is in units, not bytes: 200 times the two-byte "\xC3\xA9" is 400 bytes but 200
// characters. Tests use this to tell the two ways of counting apart.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  out.reserve(unit.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

AppError invalid(std::string message) { return AppError{ErrorCode::Invalid, std::move(message)}; }
// The message quotes the limit and not the actual length, so a text of 201 and one of 5000
// characters give the same error.
AppError too_long(std::string_view label, std::size_t limit) {
  return invalid(std::string(label) + " exceeds maximum length of " + std::to_string(limit) + " characters.");
}
AppError required(std::string_view label) { return invalid(std::string(label) + " is required."); }

TEST(CheckRequired, TrimsThenCountsCharacters) {
  // The two spaces, the tab and U+3000 are trimmed first, which leaves exactly 200 characters.
  // Counted untrimmed, the text would have 204 and be refused.
  EXPECT_TRUE(check_required("  " + repeat("a", 200) + "\t\xE3\x80\x80", "Title", 200));
  // A text made up of white space, here including U+00A0, is empty after trimming and so counts as
  // missing.
  EXPECT_EQ(check_required(" \n\xC2\xA0 ", "Title", 200).error(), required("Title"));
  EXPECT_EQ(check_required("", "Field key", 64).error(), required("Field key"));
  EXPECT_EQ(check_required(repeat("a", 201), "Title", 200).error(), too_long("Title", 200));
  // 400 bytes pass a limit of 200, since characters are counted.
  EXPECT_TRUE(check_required(repeat("\xC3\xA9", 200), "Title", 200));
}

TEST(CheckMaxLength, CountsScalarValuesUntrimmed) {
  EXPECT_TRUE(check_max_length(repeat("\xF0\x9F\x94\x91", 2048), "URL", 2048));  // 8192 bytes
  EXPECT_EQ(check_max_length(repeat("\xE4\xB8\xAD", 2049), "URL", 2048).error(), too_long("URL", 2048));
  // Unlike check_required, this check does not trim: 201 spaces are 201 characters.
  EXPECT_EQ(check_max_length(repeat(" ", 201), "Username", 200).error(), too_long("Username", 200));
  // An empty text passes, so an optional member needs no special case before this check.
  EXPECT_TRUE(check_max_length("", "Username", 200));
  EXPECT_EQ(check_max_length(repeat("x", 20001), "Notes", 20000).error(), too_long("Notes", 20000));
}

// ---- validate_item: one table per kind; each case changes a valid item ------------------------

Item valid_login() {
  // Only the members that a login must have, or that rows commonly edit, are set. The others keep
  // their defaults, and the "valid" row proves that those pass.
  Password login;
  login.title = SecretString("Mail");
  login.username = SecretString("ana");
  login.password = SecretString("pw");
  return Item{ItemId{}, 0, 0, std::move(login)};
}
Item valid_contact() {
  Contact contact;
  contact.name = SecretString("Ana");
  return Item{ItemId{}, 0, 0, std::move(contact)};
}
// Holds exactly one field, which rows rely on when they edit fields[0] without adding one first.
Item valid_secret() {
  Secret secret;
  secret.title = SecretString("Bank");
  secret.template_kind = TemplateKind::BankAccount;
  secret.fields.push_back(Field{SecretString("iban"), SecretString("IBAN"), FieldKind::Secret, SecretString("DE00")});
  return Item{ItemId{}, 0, 0, std::move(secret)};
}

// The default label matters to the expected errors: a value that is too long is reported under the
// field's own label, hence "Seed phrase" in those rows.
Field text_field(std::string value, FieldKind kind = FieldKind::Text, std::string label = "Seed phrase") {
  return Field{SecretString("k"), SecretString(label), kind, SecretString(value)};
}

struct ItemCase {
  const char* name;
  // Called inside the test, so the long strings that a row needs are made when it runs and not
  // while the table is set up.
  std::function<Item()> build;
  std::optional<AppError> error;  // absent: the item passes
};

class ValidateItem : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ValidateItem, FirstBrokenRuleDecides) {
  const Status status = validate_item(GetParam().build());
  if (!GetParam().error) {
    EXPECT_TRUE(status) << status.error().message;
  } else {
    // The error is read next, which is valid only if validation failed, so an unexpected pass has
    // to end the test here.
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), *GetParam().error);
  }
}

// Returns a builder that makes a fresh item on each call and edits it, so no case sees the edits
// of another. Content has to be named by the caller, because it cannot be deduced from a generic
// lambda.
template <typename Content>
std::function<Item()> change(Item (*base)(), std::function<void(Content&)> edit) {
  // Both captures are copies, since the returned function is called long after change has
  // returned.
  return [base, edit] {
    Item item = base();
    // Content must be the alternative that base puts into the item; std::get throws
    // std::bad_variant_access for a mismatch.
    edit(std::get<Content>(item.data));
    return item;
  };
}

// Three layers add up here: the item rule's prefix, the prefix of the Base32 error kind, and the
// decoder's own detail.
const char* BASE32_ONE = "Invalid TOTP secret: Invalid Base32 secret: Invalid Base32 character '1'";

// The title is trimmed before it is judged, while the password is not: a password of one space
// passes and an empty one is missing. The last two rows break two rules each and show that the
// title comes before the password and the notes before the TOTP secret. That secret has to decode
// to at least one byte, so " - " is refused as empty, but its digits and period may even be zero.
INSTANTIATE_TEST_SUITE_P(
    Login, ValidateItem,
    ::testing::Values(
        ItemCase{"valid", valid_login, {}},
        ItemCase{"padded_title_of_200", change<Password>(valid_login, [](auto& p) { p.title = SecretString(" " + repeat("t", 200) + " "); }), {}},
        ItemCase{"blank_title", change<Password>(valid_login, [](auto& p) { p.title = SecretString("   "); }), required("Title")},
        ItemCase{"title_201", change<Password>(valid_login, [](auto& p) { p.title = SecretString(repeat("t", 201)); }), too_long("Title", 200)},
        ItemCase{"empty_username", change<Password>(valid_login, [](auto& p) { p.username = SecretString(""); }), {}},
        ItemCase{"username_201", change<Password>(valid_login, [](auto& p) { p.username = SecretString(repeat("u", 201)); }), too_long("Username", 200)},
        ItemCase{"password_one_space", change<Password>(valid_login, [](auto& p) { p.password = SecretString(" "); }), {}},
        ItemCase{"empty_password", change<Password>(valid_login, [](auto& p) { p.password = SecretString(""); }), required("Password")},
        ItemCase{"password_10001", change<Password>(valid_login, [](auto& p) { p.password = SecretString(repeat("p", 10001)); }), too_long("Password", 10000)},
        ItemCase{"url_2048_multibyte", change<Password>(valid_login, [](auto& p) { p.url = SecretString(repeat("\xC3\xA9", 2048)); }), {}},
        ItemCase{"url_2049", change<Password>(valid_login, [](auto& p) { p.url = SecretString(repeat("u", 2049)); }), too_long("URL", 2048)},
        ItemCase{"notes_20001", change<Password>(valid_login, [](auto& p) { p.notes = SecretString(repeat("n", 20001)); }), too_long("Notes", 20000)},
        ItemCase{"totp_grouped_lower_case", change<Password>(valid_login, [](auto& p) { p.totp.emplace(); p.totp->secret = SecretString("jbsw y3dp"); }), {}},
        ItemCase{"totp_digit_one", change<Password>(valid_login, [](auto& p) { p.totp.emplace(); p.totp->secret = SecretString("JBSW1Y3DP"); }), invalid(BASE32_ONE)},
        ItemCase{"totp_empty", change<Password>(valid_login, [](auto& p) { p.totp.emplace(); p.totp->secret = SecretString(" - "); }),
                 invalid("Invalid TOTP secret: Invalid secret length: secret cannot be empty")},
        ItemCase{"totp_digits_and_period_unchecked", change<Password>(valid_login, [](auto& p) { p.totp.emplace(); p.totp->secret = SecretString("AB"); p.totp->digits = 0; p.totp->period = 0; }), {}},
        ItemCase{"title_reported_before_password", change<Password>(valid_login, [](auto& p) { p.title = SecretString(""); p.password = SecretString(""); }), required("Title")},
        ItemCase{"notes_reported_before_totp", change<Password>(valid_login, [](auto& p) { p.notes = SecretString(repeat("n", 20001)); p.totp.emplace(); p.totp->secret = SecretString("1"); }), too_long("Notes", 20000)}),
    vault::test::CaseName{});

// An empty email passes as absent, but a single space is a value and must contain '@'. That sign
// alone is enough, as "@" shows. Length is checked before the sign: 201 letters without '@' give
// the length error. In the last row the edit sets company first and phone second, yet phone is
// reported, so the order comes from the validator and not from the edit.
INSTANTIATE_TEST_SUITE_P(
    Contact, ValidateItem,
    ::testing::Values(
        ItemCase{"valid", valid_contact, {}},
        ItemCase{"blank_name", change<vault::core::Contact>(valid_contact, [](auto& c) { c.name = SecretString("\t"); }), required("Name")},
        ItemCase{"empty_email", change<vault::core::Contact>(valid_contact, [](auto& c) { c.email = SecretString(""); }), {}},
        ItemCase{"email_one_space", change<vault::core::Contact>(valid_contact, [](auto& c) { c.email = SecretString(" "); }), invalid("Email must contain an '@' sign.")},
        ItemCase{"email_without_at", change<vault::core::Contact>(valid_contact, [](auto& c) { c.email = SecretString("ana.example.org"); }), invalid("Email must contain an '@' sign.")},
        ItemCase{"email_just_at", change<vault::core::Contact>(valid_contact, [](auto& c) { c.email = SecretString("@"); }), {}},
        ItemCase{"email_201_without_at", change<vault::core::Contact>(valid_contact, [](auto& c) { c.email = SecretString(repeat("e", 201)); }), too_long("Email", 200)},
        ItemCase{"phone_201", change<vault::core::Contact>(valid_contact, [](auto& c) { c.phone = SecretString(repeat("1", 201)); }), too_long("Phone", 200)},
        ItemCase{"company_201", change<vault::core::Contact>(valid_contact, [](auto& c) { c.company = SecretString(repeat("c", 201)); }), too_long("Company", 200)},
        ItemCase{"notes_20001", change<vault::core::Contact>(valid_contact, [](auto& c) { c.notes = SecretString(repeat("n", 20001)); }), too_long("Notes", 20000)},
        ItemCase{"phone_before_company", change<vault::core::Contact>(valid_contact, [](auto& c) { c.company = SecretString(repeat("c", 201)); c.phone = SecretString(repeat("1", 201)); }), too_long("Phone", 200)}),
    vault::test::CaseName{});

// All fields share the key "k". As thirty of them pass, repeated keys within one secret are
// accepted.
std::vector<Field> many_fields(std::size_t count) {
  std::vector<Field> fields;
  for (std::size_t i = 0; i < count; ++i) fields.push_back(text_field("v"));
  return fields;
}

// The rules run as title, number of fields, then the fields in order, each with key before label
// and value. With 31 fields the blank key of the first one is never reached. The limit of a value
// depends on its kind: 10001 characters are too many for Text, Date and Secret, while LongSecret
// takes 50000 and LongText fails at 50001. A label is trimmed to test whether it is blank, but the
// message quotes it as stored, as " PIN " shows.
INSTANTIATE_TEST_SUITE_P(
    Secret, ValidateItem,
    ::testing::Values(
        ItemCase{"valid", valid_secret, {}},
        ItemCase{"no_fields", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields.clear(); }), {}},
        ItemCase{"blank_title", change<vault::core::Secret>(valid_secret, [](auto& s) { s.title = SecretString(" "); }), required("Title")},
        ItemCase{"thirty_fields", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields = many_fields(30); }), {}},
        ItemCase{"thirty_one_fields_not_looked_at", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields = many_fields(31); s.fields[0].key = SecretString(""); }),
                 invalid("A secret can have at most 30 fields.")},
        ItemCase{"blank_title_before_field_count", change<vault::core::Secret>(valid_secret, [](auto& s) { s.title = SecretString(""); s.fields = many_fields(31); }), required("Title")},
        ItemCase{"blank_key_before_long_value", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields = {text_field(repeat("v", 10001))}; s.fields[0].key = SecretString(" "); }),
                 required("Field key")},
        ItemCase{"key_65", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields[0].key = SecretString(repeat("k", 65)); }), too_long("Field key", 64)},
        ItemCase{"blank_label", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields[0].label = SecretString("\n"); }), required("Field label")},
        ItemCase{"label_101", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields[0].label = SecretString(repeat("l", 101)); }), too_long("Field label", 100)},
        ItemCase{"empty_value", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields[0].value = SecretString(""); }), {}},
        ItemCase{"text_value_10001_under_own_label", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields = {text_field(repeat("v", 10001))}; }), too_long("Seed phrase", 10000)},
        ItemCase{"label_untrimmed_in_message", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields = {text_field(repeat("v", 10001), FieldKind::Date, " PIN ")}; }), too_long(" PIN ", 10000)},
        ItemCase{"secret_value_10001", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields = {text_field(repeat("v", 10001), FieldKind::Secret)}; }), too_long("Seed phrase", 10000)},
        ItemCase{"choice_value_10000", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields = {text_field(repeat("v", 10000), FieldKind::Choice)}; }), {}},
        ItemCase{"long_secret_value_50000", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields = {text_field(repeat("v", 50000), FieldKind::LongSecret)}; }), {}},
        ItemCase{"long_text_value_50001", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields = {text_field(repeat("v", 50001), FieldKind::LongText)}; }), too_long("Seed phrase", 50000)},
        ItemCase{"second_field_reported", change<vault::core::Secret>(valid_secret, [](auto& s) { s.fields.push_back(text_field("")); s.fields[1].label = SecretString(""); }), required("Field label")},
        ItemCase{"notes_20001", change<vault::core::Secret>(valid_secret, [](auto& s) { s.notes = SecretString(repeat("n", 20001)); }), too_long("Notes", 20000)}),
    vault::test::CaseName{});

// ---- Settings and payload --------------------------------------------------------------------

const AppError AUTO_LOCK = invalid("auto_lock_min must be 1, 5, 15, 30, or 60.");
const AppError CLIPBOARD = invalid("clipboard_clear_s must be 10, 20, 30, 60, or 90.");

// All 25 pairs of accepted values are tried, so neither setting restricts the other.
TEST(ValidateSettings, OnlyTheListedValuesPass) {
  for (std::uint8_t minutes : {1, 5, 15, 30, 60}) {
    for (std::uint8_t seconds : {10, 20, 30, 60, 90}) {
      // The casts make the numbers readable in a failure message; a std::uint8_t would be streamed
      // as a character.
      EXPECT_TRUE(validate_settings(Settings{minutes, seconds, {}})) << int(minutes) << " " << int(seconds);
    }
  }
  for (std::uint8_t minutes : {0, 2, 7, 45, 61, 255}) {
    // Zero seconds would be refused too, so getting the auto-lock error proves that this setting
    // is checked first.
    EXPECT_EQ(validate_settings(Settings{minutes, 0, {}}).error(), AUTO_LOCK) << int(minutes);
  }
  for (std::uint8_t seconds : {0, 15, 45, 91, 255}) {
    // Five minutes is an accepted value, which lets the check reach the clipboard setting.
    EXPECT_EQ(validate_settings(Settings{5, seconds, {}}).error(), CLIPBOARD) << int(seconds);
  }
  // The third setting is not limited to values of zero or more: -1 passes next to the largest
  // accepted times.
  EXPECT_TRUE(validate_settings(Settings{60, 90, -1}));
}

// The items are valid contacts, so a payload built here can fail only by its size until a test
// damages it.
Payload payload_of(std::size_t count) {
  Payload payload;
  payload.items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) payload.items.push_back(valid_contact());
  return payload;
}

TEST(ValidatePayload, ChecksVersionCountSettingsThenItems) {
  // A payload without items is valid, and so are the default version and settings.
  EXPECT_TRUE(validate_payload(Payload{}));
  EXPECT_TRUE(validate_payload(payload_of(10000)));
  EXPECT_EQ(validate_payload(payload_of(10001)).error(), invalid("Vault exceeds 10,000 items limit."));

  // 20000 items are over the limit as well, so the version error shows that the version is checked
  // before the count. Version 0 is refused just like version 2.
  Payload old_version = payload_of(20000);
  old_version.v = 2;
  EXPECT_EQ(validate_payload(old_version).error(), (AppError{ErrorCode::Unsupported, "Unsupported payload version."}));
  old_version.v = 0;
  EXPECT_EQ(validate_payload(old_version).error(), (AppError{ErrorCode::Unsupported, "Unsupported payload version."}));

  // 10000 items are exactly at the limit, so the count passes. Both the settings and the first
  // item are then broken, and the settings error has to win.
  Payload bad_settings = payload_of(10000);
  bad_settings.settings.auto_lock_min = 7;
  std::get<vault::core::Contact>(bad_settings.items[0].data).name = SecretString("");
  EXPECT_EQ(validate_payload(bad_settings).error(), AUTO_LOCK);

  // Items 1 and 2 are both broken in different ways; the email error of item 1 is expected because
  // items are checked in their stored order.
  Payload bad_items = payload_of(3);
  std::get<vault::core::Contact>(bad_items.items[1].data).email = SecretString("x");
  std::get<vault::core::Contact>(bad_items.items[2].data).name = SecretString("");
  EXPECT_EQ(validate_payload(bad_items).error(), invalid("Email must contain an '@' sign."));
}

// The same wrapped text is expected from validate_item in the "totp_empty" row.
TEST(TotpSecretError, WrapsTheDisplayText) {
  EXPECT_EQ(totp_secret_error(TotpError{TotpError::Kind::EmptySecret, {}}),
            invalid("Invalid TOTP secret: Invalid secret length: secret cannot be empty"));
}

}  // namespace
}  // namespace vault::core
