/*
 * Checks the built-in table of secret templates and the JSON made from it. The table is compared
 * with a fixed list of names and field counts, then each entry is filled in and passed through the
 * same validation as a stored secret. The JSON is checked both by parsing it and by searching its
 * raw text, since key order and spacing matter here. A last test ties the subtitle keys to the
 * fields of their templates.
 */
#include "core/templates.hpp"

#include "core/validation.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/item_views.hpp"

namespace vault::core {
namespace {

// Looks a template up by id. A missing one is recorded as a failure, and the first entry is
// returned so that the caller still has a valid reference and the test can run on.
const Template& find_template(TemplateKind id) {
  for (const Template& entry : TEMPLATES) {
    if (entry.id == id) return entry;
  }
  ADD_FAILURE() << "no template " << template_kind_id(id);
  return TEMPLATES[0];
}

// Names and field counts are listed in display order, so adding, moving or resizing a template
// means changing this list too.
TEST(Templates, TableHasThirteenUniqueTemplatesInDisplayOrder) {
  const std::vector<std::pair<std::string_view, std::size_t>> expected = {
      {"Bank Account", 9},      {"Payment Card", 7},         {"Mobile Money Wallet", 5},
      {"Crypto Wallet", 6},     {"Identity Document", 7},    {"Recovery Codes", 4},
      {"API Credential", 6},    {"Server / Database", 8},    {"Wi-Fi Network", 4},
      {"Software Licence", 8},  {"Insurance / Medical Aid", 6}, {"Private Note / Diary", 2},
      {"Custom Secret", 0},
  };
  // This must stop the test on a mismatch, because the loop indexes expected with positions taken
  // from TEMPLATES.
  ASSERT_EQ(TEMPLATES.size(), expected.size());
  std::set<TemplateKind> ids;
  for (std::size_t i = 0; i < TEMPLATES.size(); ++i) {
    const Template& entry = TEMPLATES[i];
    EXPECT_EQ(entry.name, expected[i].first);
    EXPECT_EQ(entry.fields.size(), expected[i].second) << entry.name;
    EXPECT_TRUE(ids.insert(entry.id).second) << entry.name;
    EXPECT_FALSE(entry.icon.empty());
    EXPECT_FALSE(entry.description.empty());
  }
  EXPECT_EQ(TEMPLATES.front().id, TemplateKind::BankAccount);
  EXPECT_EQ(TEMPLATES.back().id, TemplateKind::Blank);
}

// What the interface builds from a template must be what the back end keeps: a secret made of
// every field of a template, filled in, passes validation, and its template id and field
// kinds read back as themselves from the names the stored form uses.
TEST(Templates, EveryTemplateFilledInIsAValidSecretWhoseNamesReadBack) {
  for (const Template& entry : TEMPLATES) {
    Secret secret;
    secret.title = SecretString(entry.name);
    secret.template_kind = entry.id;
    for (const TemplateField& field : entry.fields) {
      // Choice and date fields get a value that fits their kind: the first listed choice, or a
      // date in year-month-day form. A choice field must therefore have at least one choice, as
      // front() on an empty list is undefined.
      const std::string_view value = field.kind == FieldKind::Choice ? field.choices.front()
                                     : field.kind == FieldKind::Date ? std::string_view("2026-12-16")
                                                                     : std::string_view("value");
      secret.fields.push_back(Field{SecretString(field.key), SecretString(field.label), field.kind, SecretString(value)});
      EXPECT_EQ(field_kind_from_name(field_kind_name(field.kind)), field.kind) << field.key;
    }
    const auto status = validate_members(secret);
    EXPECT_TRUE(status) << entry.name << ": " << (status ? "" : status.error().message);
    EXPECT_EQ(template_kind_from_id(template_kind_id(entry.id)), entry.id) << entry.name;
  }
}

TEST(Templates, HostPlaceholderHasTheExampleForm) {
  // Taken by position: the host must remain the second field of this template.
  const std::string_view host = find_template(TemplateKind::ServerDatabase).fields[1].placeholder;
  EXPECT_EQ(host, "e.g. 192.168.1.10 or db.internal");
}

// The text is checked in layers: the parsed structure, the exact ending, the order of keys, and
// last the raw characters. In the dash search the literal is split before the 8, because a hex
// escape would otherwise swallow that digit.
TEST(EncodeTemplates, WritesTheWholeTableCompactly) {
  const std::string json = encode_templates();
  EXPECT_EQ(json, encode_templates());  // the same on every call

  auto doc = parse_json(json);
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_TRUE(doc->IsArray());
  ASSERT_EQ(doc->Size(), 13u);
  EXPECT_EQ(json_string_view((*doc)[0]["id"]), "bank-account");
  EXPECT_EQ(json_string_view((*doc)[0]["name"]), "Bank Account");
  EXPECT_EQ(json_string_view((*doc)[12]["id"]), "blank");
  EXPECT_TRUE(json.ends_with(
      "{\"id\":\"blank\",\"name\":\"Custom Secret\",\"icon\":\"shield\","
      "\"description\":\"Custom fields without a predefined schema\",\"fields\":[]}]"));

  // The names are collected in document order and compared as whole lists, so a missing, extra or
  // moved key fails. Every field carries all six keys, even when choices or placeholder is empty.
  const std::vector<std::string_view> template_keys = {"id", "name", "icon", "description", "fields"};
  const std::vector<std::string_view> field_keys = {"key", "label", "kind", "required", "choices", "placeholder"};
  for (const JsonValue& entry : doc->GetArray()) {
    std::vector<std::string_view> names;
    for (const auto& m : entry.GetObject()) names.push_back(json_string_view(m.name));
    EXPECT_EQ(names, template_keys);
    for (const JsonValue& field : entry["fields"].GetArray()) {
      names.clear();
      for (const auto& m : field.GetObject()) names.push_back(json_string_view(m.name));
      EXPECT_EQ(names, field_keys);
      EXPECT_TRUE(field["required"].IsBool());
      EXPECT_TRUE(field["choices"].IsArray());
      EXPECT_TRUE(field["placeholder"].IsString());
    }
  }
  // Non-ASCII characters go out as UTF-8, never as escapes.
  EXPECT_NE(json.find("4\xE2\x80\x93" "8 digits"), std::string::npos);
  EXPECT_EQ(json.find("\\u"), std::string::npos);
  EXPECT_EQ(json.find('\n'), std::string::npos);
  // Looks for a quote, a colon and a space, the mark of indented output. A colon and space alone
  // could also occur inside a description.
  EXPECT_EQ(json.find("\":\x20"), std::string::npos);
}

// Pins the full text of one small template that has text, secret and choice fields, so the
// spelling of those kinds and the form of empty choices and placeholders are fixed.
TEST(TemplateJson, OneTemplateExactly) {
  JsonWriter writer;
  template_to_json(find_template(TemplateKind::WifiNetwork), writer);
  EXPECT_EQ(writer.view(),
            "{\"id\":\"wifi-network\",\"name\":\"Wi-Fi Network\",\"icon\":\"wifi\","
            "\"description\":\"Wireless network credentials and security protocols\",\"fields\":["
            "{\"key\":\"ssid\",\"label\":\"Network Name (SSID)\",\"kind\":\"text\",\"required\":true,"
            "\"choices\":[],\"placeholder\":\"Wi-Fi name\"},"
            "{\"key\":\"password\",\"label\":\"Wi-Fi Password\",\"kind\":\"secret\",\"required\":false,"
            "\"choices\":[],\"placeholder\":\"WPA key\"},"
            "{\"key\":\"security\",\"label\":\"Security Type\",\"kind\":\"choice\",\"required\":false,"
            "\"choices\":[\"WPA3\",\"WPA2\",\"Open\"],\"placeholder\":\"\"},"
            "{\"key\":\"hidden\",\"label\":\"Hidden Network\",\"kind\":\"choice\",\"required\":false,"
            "\"choices\":[\"No\",\"Yes\"],\"placeholder\":\"\"}]}");
}

}  // namespace
}  // namespace vault::core

namespace vault::core {
namespace {

// A subtitle reads template fields by key: a key renamed in the template and not here would make
// the subtitle empty without a word.
TEST(Templates, EverySubtitleKeyIsAFieldOfItsTemplate) {
  for (const SubtitleKeys& row : SUBTITLE_KEYS) {
    const Template& entry = find_template(row.kind);
    for (std::string_view key : row.keys) {
      // An empty key names no field, so there is nothing to look up.
      if (key.empty()) continue;
      bool found = false;
      for (const TemplateField& field : entry.fields) found = found || field.key == key;
      EXPECT_TRUE(found) << template_kind_id(row.kind) << " has no field " << key;
    }
  }
}

}  // namespace
}  // namespace vault::core
