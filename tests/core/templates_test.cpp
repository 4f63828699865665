#include "core/templates.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/item_views.hpp"

namespace vault::core {
namespace {

const Template& find_template(TemplateKind id) {
  for (const Template& entry : TEMPLATES) {
    if (entry.id == id) return entry;
  }
  ADD_FAILURE() << "no template " << template_kind_id(id);
  return TEMPLATES[0];
}

TEST(Templates, TableHasThirteenUniqueTemplatesInDisplayOrder) {
  const std::vector<std::pair<std::string_view, std::size_t>> expected = {
      {"Bank Account", 9},      {"Payment Card", 7},         {"Mobile Money Wallet", 5},
      {"Crypto Wallet", 6},     {"Identity Document", 7},    {"Recovery Codes", 4},
      {"API Credential", 6},    {"Server / Database", 8},    {"Wi-Fi Network", 4},
      {"Software Licence", 8},  {"Insurance / Medical Aid", 6}, {"Private Note / Diary", 2},
      {"Custom Secret", 0},
  };
  ASSERT_EQ(TEMPLATES.size(), expected.size());
  std::set<TemplateKind> ids;
  for (std::size_t i = 0; i < TEMPLATES.size(); ++i) {
    const Template& entry = TEMPLATES[i];
    EXPECT_EQ(entry.name, expected[i].first);
    EXPECT_EQ(entry.fields.size(), expected[i].second) << entry.name;
    EXPECT_TRUE(ids.insert(entry.id).second) << entry.name;
    EXPECT_FALSE(entry.icon.empty());
    EXPECT_FALSE(entry.description.empty());

    std::set<std::string_view> keys;
    for (const TemplateField& field : entry.fields) {
      EXPECT_TRUE(keys.insert(field.key).second) << entry.name << ": " << field.key;
      EXPECT_EQ(field.kind == FieldKind::Choice, !field.choices.empty()) << field.key;
      if (field.kind == FieldKind::Choice) {
        EXPECT_EQ(field.placeholder, "") << field.key;
      }
    }
  }
  EXPECT_EQ(TEMPLATES.front().id, TemplateKind::BankAccount);
  EXPECT_EQ(TEMPLATES.back().id, TemplateKind::Blank);
}

struct RowCase {
  const char* name;
  TemplateKind id;
  std::size_t index;
  std::string_view key, label;
  FieldKind kind;
  bool required;
  std::vector<std::string_view> choices;
  std::string_view placeholder;
};

class TemplateRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(TemplateRow, MatchesTheTable) {
  const RowCase& c = GetParam();
  const Template& entry = find_template(c.id);
  ASSERT_LT(c.index, entry.fields.size());
  const TemplateField& field = entry.fields[c.index];
  EXPECT_EQ(field.key, c.key);
  EXPECT_EQ(field.label, c.label);
  EXPECT_EQ(field.kind, c.kind);
  EXPECT_EQ(field.required, c.required);
  EXPECT_EQ(std::vector<std::string_view>(field.choices.begin(), field.choices.end()), c.choices);
  EXPECT_EQ(field.placeholder, c.placeholder);
}

using TK = TemplateKind;
using FK = FieldKind;

INSTANTIATE_TEST_SUITE_P(
    Rows, TemplateRow,
    ::testing::Values(
        RowCase{"BankName", TK::BankAccount, 0, "bank_name", "Bank Name", FK::Text, true, {}, "e.g. Barclays, Chase"},
        RowCase{"Currency", TK::BankAccount, 4, "currency", "Currency", FK::Choice, false,
                {"USD", "ZWG", "ZAR", "EUR", "GBP", "Other"}, ""},
        RowCase{"PhonePinEnDash", TK::BankAccount, 8, "phone_pin", "Phone-banking PIN", FK::Secret, false, {},
                "4\xE2\x80\x93" "8 digits"},
        RowCase{"CardNumber", TK::PaymentCard, 1, "card_number", "Card Number", FK::Secret, true, {},
                "13\xE2\x80\x93" "19 digits"},
        RowCase{"MoneyProvider", TK::MobileMoney, 0, "provider", "Provider", FK::Choice, true,
                {"EcoCash", "OneMoney", "InnBucks", "Other"}, ""},
        RowCase{"DerivationPath", TK::CryptoWallet, 5, "derivation_path", "Derivation Path", FK::Text, false, {},
                "e.g. m/84'/0'/0'"},
        RowCase{"DocumentType", TK::IdentityDocument, 0, "document_type", "Document Type", FK::Choice, true,
                {"Passport", "National ID", "Driver's Licence", "Other"}, ""},
        RowCase{"Codes", TK::RecoveryCodes, 2, "codes", "Backup Codes", FK::LongSecret, true, {}, "One code per line"},
        RowCase{"ApiExpires", TK::ApiCredential, 5, "expires", "Expires", FK::Date, false, {}, "YYYY-MM-DD"},
        RowCase{"PrivateKey", TK::ServerDatabase, 6, "private_key", "Private Key", FK::LongSecret, false, {},
                "-----BEGIN OPENSSH PRIVATE KEY-----"},
        RowCase{"HiddenNetwork", TK::WifiNetwork, 3, "hidden", "Hidden Network", FK::Choice, false, {"No", "Yes"}, ""},
        RowCase{"LicenceKey", TK::SoftwareLicence, 2, "licence_key", "Licence Key", FK::LongSecret, true, {},
                "XXXX-XXXX-XXXX-XXXX"},
        RowCase{"PolicyNumber", TK::InsuranceMedical, 2, "policy_number", "Policy or Member Number", FK::Secret, true,
                {}, "Policy ID"},
        RowCase{"NoteBodyEllipsis", TK::PrivateNote, 1, "body", "Private Entry", FK::LongSecret, true, {},
                "Type private note or journal entry (up to 50,000 characters)\xE2\x80\xA6"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Templates, HostPlaceholderHasTheExampleForm) {
  const std::string_view host = find_template(TK::ServerDatabase).fields[1].placeholder;
  EXPECT_EQ(host, "e.g. 192.168.1.10 or db.internal");
}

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
  EXPECT_EQ(json.find("\":\x20"), std::string::npos);
}

TEST(TemplateJson, OneTemplateExactly) {
  JsonWriter writer;
  template_to_json(find_template(TK::WifiNetwork), writer);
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
      if (key.empty()) continue;
      bool found = false;
      for (const TemplateField& field : entry.fields) found = found || field.key == key;
      EXPECT_TRUE(found) << template_kind_id(row.kind) << " has no field " << key;
    }
  }
}

}  // namespace
}  // namespace vault::core
