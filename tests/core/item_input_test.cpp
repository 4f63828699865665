/*
 * Pins how JSON sent for saving an item becomes a typed login, contact or secret, and the exact
 * reason given when it does not. JSON texts go through read, which parses them and hands the
 * document to item_input_from_json; read_as then takes out the expected variant. One table lists
 * single failures with their messages, and a last test crosses the members of each kind with a
 * value of each JSON type. The kind member picks the variant and so decides which other members
 * count.
 */
#include "core/item_input.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/item_id.hpp"
#include "support/case_name.hpp"

namespace vault::core {
namespace {

// Parsing and reading both fail with text, so a typo in a test's own JSON gets a prefix that no
// expected reason has. It then can't pass for the refusal under test.
JsonResult<ItemInput> read(std::string_view json) {
  auto doc = parse_json(json);
  if (!doc) return json_fail("test JSON does not parse: " + doc.error());
  return item_input_from_json(*doc);
}

// Takes the expected variant out of a successful read. ASSERT macros need a function that returns
// void, so a failure is recorded with ADD_FAILURE and an empty T is returned; the calling test
// goes on and may report further mismatches against that empty value.
template <typename T>
T read_as(std::string_view json) {
  auto input = read(json);
  if (!input) {
    ADD_FAILURE() << json << ": " << input.error();
    return T{};
  }
  if (!std::holds_alternative<T>(*input)) {
    ADD_FAILURE() << json << ": wrong variant " << input->index();
    return T{};
  }
  // The variant is a local about to go out of scope, so its value is moved out rather than copied.
  return std::move(std::get<T>(*input));
}

// Lets an optional secret text be compared with a literal or nullopt while keeping absent and
// empty apart. The result is only a view, so the text passed in has to outlive it.
std::optional<std::string_view> view(const std::optional<SecretString>& text) {
  if (!text) return std::nullopt;
  return text->view();
}

// ---- what reads --------------------------------------------------------------------------

TEST(ItemInput, MinimalLoginHasEveryOptionalAbsent) {
  const auto login = read_as<PasswordInput>(R"({"kind":"password","title":"T","username":""})");
  EXPECT_EQ(login.id, std::nullopt);
  EXPECT_EQ(login.title.view(), "T");
  EXPECT_EQ(login.username.view(), "");
  EXPECT_FALSE(login.password || login.url || login.notes || login.totp_uri);
  EXPECT_EQ(login.remove_totp, std::nullopt);
}

TEST(ItemInput, FullLoginKeepsTextsExactlyAndKindMayStandAnywhere) {
  const auto login = read_as<PasswordInput>(
      R"({"id":"ID","title":"  T\u00e9  ","username":"u","password":"p\"w","url":"","notes":"n\nx",)"
      R"("totp_uri":"otpauth://totp/x?secret=AA","remove_totp":false,"kind":"password"})");
  EXPECT_EQ(login.id, "ID");
  EXPECT_EQ(login.title.view(), "  T\xC3\xA9  ");
  EXPECT_EQ(view(login.password), "p\"w");
  EXPECT_EQ(view(login.url), "");
  EXPECT_EQ(view(login.notes), "n\nx");
  EXPECT_EQ(view(login.totp_uri), "otpauth://totp/x?secret=AA");
  EXPECT_EQ(login.remove_totp, false);
}

TEST(ItemInput, NullReadsAsAbsentForEveryOptionalMember) {
  const auto login = read_as<PasswordInput>(
      R"({"kind":"password","id":null,"title":"T","username":"u","password":null,"url":null,"notes":null,)"
      R"("totp_uri":null,"remove_totp":null})");
  EXPECT_EQ(login.id, std::nullopt);
  EXPECT_FALSE(login.password || login.url || login.notes || login.totp_uri);
  EXPECT_EQ(login.remove_totp, std::nullopt);
  // remove_totp has three states: absent or null is nullopt, and true and false are both kept as
  // sent.
  EXPECT_EQ(read_as<PasswordInput>(R"({"kind":"password","title":"T","username":"u","remove_totp":true})").remove_totp,
            true);
}

TEST(ItemInput, ContactSkipsOtherKindsMembersAndKeepsEmptyDistinctFromAbsent) {
  // title is a number here, which a login would refuse, but a contact has no such member and the
  // value does not matter. The same goes for username, template, password and the unknown name.
  const auto contact = read_as<ContactInput>(
      R"({"kind":"contact","name":"Ada","email":"","phone":null,"company":"Acme","notes":"n",)"
      R"("title":7,"username":null,"template":{"x":[1]},"password":"p","unknown":[{}]})");
  EXPECT_EQ(contact.name.view(), "Ada");
  EXPECT_EQ(view(contact.email), "");
  EXPECT_EQ(view(contact.phone), std::nullopt);
  EXPECT_EQ(view(contact.company), "Acme");
  EXPECT_EQ(view(contact.notes), "n");
  EXPECT_EQ(read_as<ContactInput>(R"({"kind":"contact","name":"A","email":null})").email, std::nullopt);
}

TEST(ItemInput, SecretKeepsFieldsInOrder) {
  // The second field has label before key and no value, the third a null value and an extra
  // member: member order is free, missing and null both read as nullopt, and the extra name is
  // ignored.
  const auto secret = read_as<SecretInput>(
      R"({"kind":"secret","title":"Card","template":"payment-card","notes":null,"fields":[)"
      R"({"key":"card_number","label":"Card Number","kind":"secret","value":"4111"},)"
      R"({"label":"Expiry","key":"expiry","kind":"text"},)"
      R"({"key":"k","label":"L","kind":"long-secret","value":null,"extra":1}]})");
  EXPECT_EQ(secret.title.view(), "Card");
  EXPECT_EQ(secret.template_kind, TemplateKind::PaymentCard);
  EXPECT_EQ(secret.notes, std::nullopt);
  ASSERT_EQ(secret.fields.size(), 3u);
  EXPECT_EQ(secret.fields[0].key.view(), "card_number");
  EXPECT_EQ(secret.fields[0].label.view(), "Card Number");
  EXPECT_EQ(secret.fields[0].kind, FieldKind::Secret);
  EXPECT_EQ(view(secret.fields[0].value), "4111");
  EXPECT_EQ(secret.fields[1].key.view(), "expiry");
  EXPECT_EQ(secret.fields[1].kind, FieldKind::Text);
  EXPECT_EQ(secret.fields[1].value, std::nullopt);
  EXPECT_EQ(secret.fields[2].kind, FieldKind::LongSecret);
  EXPECT_EQ(secret.fields[2].value, std::nullopt);

  // Empty is not missing: a blank title and an empty array of fields both read.
  EXPECT_TRUE(read_as<SecretInput>(R"({"kind":"secret","title":"","template":"blank","fields":[]})").fields.empty());
}

TEST(ItemInput, EveryTemplateIdAndFieldKindReads) {
  // The loop takes the kinds as running from 0 to TEMPLATE_KIND_COUNT - 1 without gaps; each is
  // written with its id and has to read back as the same value. A template added within that range
  // is tested without a change here.
  for (std::size_t i = 0; i < TEMPLATE_KIND_COUNT; ++i) {
    const auto kind = static_cast<TemplateKind>(i);
    const std::string json = R"({"kind":"secret","title":"t","fields":[],"template":")" +
                             std::string(template_kind_id(kind)) + "\"}";
    EXPECT_EQ(read_as<SecretInput>(json).template_kind, kind) << json;
  }
  // This list is written by hand, unlike the loop above, so a new field kind has to be added here
  // to be covered.
  for (auto kind : {FieldKind::Text, FieldKind::Secret, FieldKind::LongText, FieldKind::LongSecret, FieldKind::Date,
                    FieldKind::Choice}) {
    const std::string json = R"({"key":"k","label":"l","kind":")" + std::string(field_kind_name(kind)) + "\"}";
    auto doc = parse_json(json);
    ASSERT_TRUE(doc);
    auto field = field_input_from_json(*doc);
    ASSERT_TRUE(field) << field.error();
    EXPECT_EQ(field->kind, kind);
  }
}

// The reader keeps the id as sent; save_item parses it, accepting every standard form.
TEST(ItemInput, IdIsKeptAsSentForSaveItemToParse) {
  // The flag says whether parse_item_id accepts the id. The reader takes all seven rows, the empty
  // text included, so a bad id comes to light only when it is parsed.
  const std::pair<std::string_view, bool> ids[] = {
      {"0f8fad5bd9cb469fa16570867728950e", true},
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
      {"{0f8fad5b-d9cb-469f-a165-70867728950e}", true},
      {"urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e", true},
      {"0f8fad5b-d9cb-469f-a165-70867728950", false},
      {"not a uuid", false},
      {"", false},
  };
  for (const auto& [id, parses] : ids) {
    const auto contact = read_as<ContactInput>(R"({"kind":"contact","name":"n","id":")" + std::string(id) + "\"}");
    ASSERT_TRUE(contact.id) << id;
    EXPECT_EQ(*contact.id, id);
    const auto parsed = parse_item_id(*contact.id);
    if (parses) {
      ASSERT_TRUE(parsed) << id;
      EXPECT_EQ(format_item_id(*parsed), "0f8fad5b-d9cb-469f-a165-70867728950e");
    } else {
      ASSERT_FALSE(parsed) << id;
      EXPECT_EQ(parsed.error(), (AppError{ErrorCode::Invalid, "Invalid UUID."}));
    }
  }
}

// ---- what fails --------------------------------------------------------------------------

struct BadCase {
  const char* name;
  const char* json;
  const char* error;
};

class BadItemInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadItemInput, FailsWithTheReadersReason) {
  const auto input = read(GetParam().json);
  ASSERT_FALSE(input) << GetParam().json;
  EXPECT_EQ(input.error(), GetParam().error);
}

// Several rows fix which failure wins when there are two. The first kind is judged before the
// other members: with title sent twice and kind nope, the unknown variant is reported, not the
// duplicate. Then members are taken in the order sent: title 5 followed by title t gives the type
// error, while title t followed by title 5 gives the duplicate. With both title and username
// missing, title is named. A name the variant does not know is skipped, yet repeating it is
// refused. One bad field entry fails the whole secret.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadItemInput,
    ::testing::Values(
        BadCase{"NotAnObjectString", R"("password")", "invalid type: a string, expected an object"},
        BadCase{"NotAnObjectArray", R"(["password","t","u"])", "invalid type: an array, expected an object"},
        BadCase{"NotAnObjectNull", "null", "invalid type: null, expected an object"},
        BadCase{"KindMissing", R"({"title":"t","username":"u"})", "missing field `kind`"},
        BadCase{"KindCapitalised", R"({"kind":"Password","title":"t","username":"u"})",
                "unknown variant `Password`, expected one of `password`, `contact`, `secret`"},
        BadCase{"KindPadded", R"({"kind":"password ","title":"t","username":"u"})",
                "unknown variant `password `, expected one of `password`, `contact`, `secret`"},
        BadCase{"KindNumber", R"({"kind":1})", "invalid type for `kind`: an integer, expected a string"},
        BadCase{"KindNull", R"({"kind":null})", "invalid type for `kind`: null, expected a string"},
        BadCase{"KindTwice", R"({"kind":"password","title":"t","username":"u","kind":"password"})",
                "duplicate field `kind`"},
        BadCase{"FirstKindDecidesBeforeDuplicate", R"({"kind":"bad","kind":"password"})",
                "unknown variant `bad`, expected one of `password`, `contact`, `secret`"},
        BadCase{"KindCheckedBeforeOtherMembers", R"({"title":1,"title":2,"kind":"nope"})",
                "unknown variant `nope`, expected one of `password`, `contact`, `secret`"},
        BadCase{"UsernameMissing", R"({"kind":"password","title":"t"})", "missing field `username`"},
        BadCase{"FirstMissingInTableOrder", R"({"kind":"password"})", "missing field `title`"},
        BadCase{"UsernameNull", R"({"kind":"password","title":"t","username":null})",
                "invalid type for `username`: null, expected a string"},
        BadCase{"TitleObject", R"({"kind":"password","title":{},"username":"u"})",
                "invalid type for `title`: an object, expected a string"},
        BadCase{"PasswordNumber", R"({"kind":"password","title":"t","username":"u","password":5})",
                "invalid type for `password`: an integer, expected a string or null"},
        BadCase{"TotpUriBool", R"({"kind":"password","title":"t","username":"u","totp_uri":true})",
                "invalid type for `totp_uri`: a boolean, expected a string or null"},
        BadCase{"RemoveTotpString", R"({"kind":"password","title":"t","username":"u","remove_totp":"true"})",
                "invalid type for `remove_totp`: a string, expected a boolean or null"},
        BadCase{"RemoveTotpNumber", R"({"kind":"password","title":"t","username":"u","remove_totp":1})",
                "invalid type for `remove_totp`: an integer, expected a boolean or null"},
        BadCase{"IdNumber", R"({"kind":"contact","name":"n","id":7})",
                "invalid type for `id`: an integer, expected a string or null"},
        BadCase{"TitleTwice", R"({"kind":"password","title":"t","username":"u","title":"t"})",
                "duplicate field `title`"},
        BadCase{"UnknownMemberTwice", R"({"kind":"contact","name":"n","extra":1,"extra":2})",
                "duplicate field `extra`"},
        BadCase{"FirstFailureInMemberOrder", R"({"kind":"password","title":5,"title":"t","username":"u"})",
                "invalid type for `title`: an integer, expected a string"},
        BadCase{"DuplicateBeforeLaterTypeError", R"({"kind":"password","title":"t","title":5,"username":"u"})",
                "duplicate field `title`"},
        BadCase{"ContactNameMissing", R"({"kind":"contact","title":"t"})", "missing field `name`"},
        BadCase{"ContactEmailNumber", R"({"kind":"contact","name":"n","email":1.5})",
                "invalid type for `email`: a number, expected a string or null"},
        BadCase{"SecretFieldsMissing", R"({"kind":"secret","title":"t","template":"blank"})",
                "missing field `fields`"},
        BadCase{"SecretFieldsNull", R"({"kind":"secret","title":"t","template":"blank","fields":null})",
                "invalid type for `fields`: null, expected an array"},
        BadCase{"SecretFieldsObject", R"({"kind":"secret","title":"t","template":"blank","fields":{}})",
                "invalid type for `fields`: an object, expected an array"},
        BadCase{"SecretTemplateMissing", R"({"kind":"secret","title":"t","fields":[]})", "missing field `template`"},
        BadCase{"SecretTemplateUnknown", R"({"kind":"secret","title":"t","template":"Blank","fields":[]})",
                "unknown variant `Blank`, expected one of `blank`, `bank-account`, `payment-card`, `mobile-money`, "
                "`crypto-wallet`, `identity-document`, `recovery-codes`, `api-credential`, `server-database`, "
                "`wifi-network`, `software-licence`, `insurance-medical`, `private-note`"},
        BadCase{"SecretTemplateNull", R"({"kind":"secret","title":"t","template":null,"fields":[]})",
                "invalid type for `template`: null, expected a string"},
        BadCase{"SecretTemplateAsObject", R"({"kind":"secret","title":"t","template":{"blank":null},"fields":[]})",
                "invalid type for `template`: an object, expected a string"},
        BadCase{"FieldNotObject", R"({"kind":"secret","title":"t","template":"blank","fields":["k"]})",
                "invalid type: a string, expected an object"},
        BadCase{"FieldKindMissing",
                R"({"kind":"secret","title":"t","template":"blank","fields":[{"key":"k","label":"l"}]})",
                "missing field `kind`"},
        BadCase{"FieldKindUnknown",
                R"({"kind":"secret","title":"t","template":"blank","fields":[{"key":"k","label":"l","kind":"password"}]})",
                "unknown variant `password`, expected one of `text`, `secret`, `long-text`, `long-secret`, `date`, "
                "`choice`"},
        BadCase{"FieldKeyNull",
                R"({"kind":"secret","title":"t","template":"blank","fields":[{"key":null,"label":"l","kind":"text"}]})",
                "invalid type for `key`: null, expected a string"},
        BadCase{"FieldValueNumber",
                R"({"kind":"secret","title":"t","template":"blank","fields":[{"key":"k","label":"l","kind":"text","value":3}]})",
                "invalid type for `value`: an integer, expected a string or null"},
        BadCase{"FieldValueTwice",
                R"({"kind":"secret","title":"t","template":"blank","fields":[{"key":"k","label":"l","kind":"text","value":"a","value":"b"}]})",
                "duplicate field `value`"},
        BadCase{"LaterFieldFailsWhole",
                R"({"kind":"secret","title":"t","template":"blank","fields":[{"key":"k","label":"l","kind":"text"},{"key":"k","kind":"text"}]})",
                "missing field `label`"}),
    vault::test::CaseName{});

// Every member of every variant, given a value of every JSON type: exactly the right type
// reads (and null where the member is optional); anything else names the member.
struct MemberRule {
  std::string_view kind;
  std::string_view name;
  std::string_view type;  // "string", "boolean", "array"
  // When set, null is accepted and the refusal's text ends in "or null".
  bool optional;
};

TEST(ItemInput, EveryMemberRefusesEveryWrongType) {
  // The 19 rules are crossed with 7 sample values, 133 inputs in all. A new member needs a row
  // here and, if it is required, a place in base as well.
  const MemberRule rules[] = {
      {"password", "id", "string", true},        {"password", "title", "string", false},
      {"password", "username", "string", false}, {"password", "password", "string", true},
      {"password", "url", "string", true},       {"password", "notes", "string", true},
      {"password", "totp_uri", "string", true},  {"password", "remove_totp", "boolean", true},
      {"contact", "id", "string", true},         {"contact", "name", "string", false},
      {"contact", "email", "string", true},      {"contact", "phone", "string", true},
      {"contact", "company", "string", true},    {"contact", "notes", "string", true},
      {"secret", "id", "string", true},          {"secret", "title", "string", false},
      {"secret", "template", "string", false},   {"secret", "fields", "array", false},
      {"secret", "notes", "string", true},
  };
  // type is matched against a rule's type, text is pasted into the JSON, and words is how the
  // reader names that type in a refusal.
  struct Sample {
    std::string_view type, text, words;
  };
  // The samples have to be good values as well as right types: the string is blank because
  // template takes only known ids, and the array is empty because its entries would have to be
  // valid fields. integer and number match no rule.
  const Sample values[] = {
      {"string", "\"blank\"", "a string"}, {"boolean", "true", "a boolean"},  {"array", "[]", "an array"},
      {"null", "null", "null"},            {"integer", "-3", "an integer"}, {"number", "2.5", "a number"},
      {"object", "{\"a\":1}", "an object"},
  };
  // Only the required members of each kind, all valid, so that the member under test is the one
  // possible cause of a failure.
  const std::map<std::string_view, std::string> base = {
      {"password", R"("title":"t","username":"u")"},
      {"contact", R"("name":"n")"},
      {"secret", R"("title":"t","template":"blank","fields":[])"},
  };
  for (const MemberRule& rule : rules) {
    for (const auto& [type, text, words] : values) {
      // The member under test goes first; its later twin from the base is left out.
      std::string others;
      auto rest = parse_json("{" + base.at(rule.kind) + "}");
      ASSERT_TRUE(rest);
      for (const auto& m : static_cast<const JsonValue&>(*rest).GetObject()) {
        // Leaving it in would send the name twice, and a sample of the right type would then fail
        // as a duplicate.
        if (json_string_view(m.name) == rule.name) continue;
        // The value goes back to JSON text through a writer of its own, which restores its
        // quoting. Each kept member brings its own leading comma, so others can follow kind in the
        // object even when it is empty.
        JsonWriter w;
        w.value(m.value);
        others += ",\"" + std::string(json_string_view(m.name)) + "\":" + std::string(w.view());
      }
      // For a login's title with the integer sample this gives
      // {"title":-3,"kind":"password","username":"u"}, refused as an integer where a string is
      // expected. Putting kind second means that the member arrives before its variant is known.
      const std::string json =
          "{\"" + std::string(rule.name) + "\":" + std::string(text) + ",\"kind\":\"" + std::string(rule.kind) + "\"" +
          others + "}";
      const auto input = read(json);
      // null fits an optional member of whatever type; apart from that, only the exact type does.
      const bool accepted = type == rule.type || (type == "null" && rule.optional);
      EXPECT_EQ(input.has_value(), accepted) << json;
      // A refusal that should have come but did not is already reported above; the second
      // condition keeps error() from being read on a result that holds a value.
      if (!accepted && !input) {
        const std::string expected = std::string(rule.type == "array" ? "an " : "a ") + std::string(rule.type) +
                                     (rule.optional ? " or null" : "");
        EXPECT_EQ(input.error(),
                  "invalid type for `" + std::string(rule.name) + "`: " + std::string(words) + ", expected " + expected)
            << json;
      }
    }
  }
}

}  // namespace
}  // namespace vault::core
