#include "core/item_input.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace vault::core {

namespace {

using Read = JsonResult<void>;

std::string wrong_type(std::string_view key, const JsonValue& value, std::string_view expected) {
  return "invalid type for `" + std::string(key) + "`: " + json_type_name(value) + ", expected " +
         std::string(expected);
}

std::string not_an_object(const JsonValue& value) {
  return "invalid type: " + json_type_name(value) + ", expected an object";
}

template <typename Name, std::size_t N>
std::string unknown_variant(std::string_view value, const std::array<Name, N>& accepted) {
  std::string reason = "unknown variant `" + std::string(value) + "`, expected one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) reason += ", ";
    reason += '`';
    reason += accepted[i];
    reason += '`';
  }
  return reason;
}

constexpr std::array<std::string_view, 3> ITEM_KIND_NAMES = {"password", "contact", "secret"};
constexpr std::array<std::string_view, 6> FIELD_KIND_NAMES = {"text",        "secret", "long-text",
                                                              "long-secret", "date",   "choice"};

std::array<std::string_view, TEMPLATE_KIND_COUNT> template_ids() {
  std::array<std::string_view, TEMPLATE_KIND_COUNT> ids{};
  for (std::size_t i = 0; i < TEMPLATE_KIND_COUNT; ++i) ids[i] = template_kind_id(static_cast<TemplateKind>(i));
  return ids;
}

// Typed reads into a record's member. Optional members take null as absent.

Read read_text(const JsonValue& value, std::string_view key, SecretString& out) {
  auto text = json_secret(value, key);
  if (!text) return json_fail(std::move(text.error()));
  out = std::move(*text);
  return {};
}

Read read_optional_text(const JsonValue& value, std::string_view key, std::optional<SecretString>& out) {
  auto text = json_optional_secret(value, key);
  if (!text) return json_fail(std::move(text.error()));
  out = std::move(*text);
  return {};
}

Read read_id(const JsonValue& value, std::string_view key, std::optional<std::string>& out) {
  if (value.IsNull()) return {};
  if (!value.IsString()) return json_fail(wrong_type(key, value, "a string or null"));
  out = std::string(json_string_view(value));
  return {};
}

Read read_optional_bool(const JsonValue& value, std::string_view key, std::optional<bool>& out) {
  if (value.IsNull()) return {};
  if (!value.IsBool()) return json_fail(wrong_type(key, value, "a boolean or null"));
  out = value.GetBool();
  return {};
}

Read read_template(const JsonValue& value, std::string_view key, TemplateKind& out) {
  if (!value.IsString()) return json_fail(wrong_type(key, value, "a string"));
  const auto kind = template_kind_from_id(json_string_view(value));
  if (!kind) return json_fail(unknown_variant(json_string_view(value), template_ids()));
  out = *kind;
  return {};
}

Read read_field_kind(const JsonValue& value, std::string_view key, FieldKind& out) {
  if (!value.IsString()) return json_fail(wrong_type(key, value, "a string"));
  const auto kind = field_kind_from_name(json_string_view(value));
  if (!kind) return json_fail(unknown_variant(json_string_view(value), FIELD_KIND_NAMES));
  out = *kind;
  return {};
}

Read read_fields(const JsonValue& value, std::string_view key, std::vector<FieldInput>& out) {
  if (!value.IsArray()) return json_fail(wrong_type(key, value, "an array"));
  std::vector<FieldInput> fields;
  fields.reserve(value.Size());
  for (const JsonValue& element : value.GetArray()) {
    auto field = field_input_from_json(element);
    if (!field) return json_fail(std::move(field.error()));
    fields.push_back(std::move(*field));
  }
  out = std::move(fields);
  return {};
}

// One row per member of a record: its name, whether it must appear, and how it is read.
template <typename Record>
struct Member {
  std::string_view name;
  bool required;
  Read (*read)(const JsonValue& value, std::string_view key, Record& record);
};

#define VAULT_MEMBER(Record, name, required, reader) \
  Member<Record> { #name, required, [](const JsonValue& v, std::string_view k, Record& r) { return reader(v, k, r.name); } }

constexpr bool REQUIRED = true;
constexpr bool OPTIONAL = false;

const Member<PasswordInput> PASSWORD_MEMBERS[] = {
    VAULT_MEMBER(PasswordInput, id, OPTIONAL, read_id),
    VAULT_MEMBER(PasswordInput, title, REQUIRED, read_text),
    VAULT_MEMBER(PasswordInput, username, REQUIRED, read_text),
    VAULT_MEMBER(PasswordInput, password, OPTIONAL, read_optional_text),
    VAULT_MEMBER(PasswordInput, url, OPTIONAL, read_optional_text),
    VAULT_MEMBER(PasswordInput, notes, OPTIONAL, read_optional_text),
    VAULT_MEMBER(PasswordInput, totp_uri, OPTIONAL, read_optional_text),
    VAULT_MEMBER(PasswordInput, remove_totp, OPTIONAL, read_optional_bool),
};

const Member<ContactInput> CONTACT_MEMBERS[] = {
    VAULT_MEMBER(ContactInput, id, OPTIONAL, read_id),
    VAULT_MEMBER(ContactInput, name, REQUIRED, read_text),
    VAULT_MEMBER(ContactInput, email, OPTIONAL, read_optional_text),
    VAULT_MEMBER(ContactInput, phone, OPTIONAL, read_optional_text),
    VAULT_MEMBER(ContactInput, company, OPTIONAL, read_optional_text),
    VAULT_MEMBER(ContactInput, notes, OPTIONAL, read_optional_text),
};

const Member<SecretInput> SECRET_MEMBERS[] = {
    VAULT_MEMBER(SecretInput, id, OPTIONAL, read_id),
    VAULT_MEMBER(SecretInput, title, REQUIRED, read_text),
    Member<SecretInput>{"template", REQUIRED,
                        [](const JsonValue& v, std::string_view k, SecretInput& r) {
                          return read_template(v, k, r.template_kind);
                        }},
    VAULT_MEMBER(SecretInput, fields, REQUIRED, read_fields),
    VAULT_MEMBER(SecretInput, notes, OPTIONAL, read_optional_text),
};

const Member<FieldInput> FIELD_MEMBERS[] = {
    VAULT_MEMBER(FieldInput, key, REQUIRED, read_text),
    VAULT_MEMBER(FieldInput, label, REQUIRED, read_text),
    VAULT_MEMBER(FieldInput, kind, REQUIRED, read_field_kind),
    VAULT_MEMBER(FieldInput, value, OPTIONAL, read_optional_text),
};

#undef VAULT_MEMBER

// Reads `object`'s members in their order against `table`: a name given twice fails (also a
// name the table does not know), unknown names are skipped, and afterwards the first required
// member of the table that did not appear is reported. `tag` names a member already read.
template <typename Record, std::size_t N>
JsonResult<Record> read_members(const JsonValue& object, const Member<Record> (&table)[N],
                                std::string_view tag = {}) {
  Record record;
  std::array<bool, N> seen{};
  std::unordered_set<std::string_view> names;
  names.reserve(object.MemberCount());
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    const std::string_view name = json_string_view(m->name);
    if (!tag.empty() && name == tag) continue;
    if (!names.insert(name).second) return json_fail(duplicate_member(name));
    for (std::size_t i = 0; i < N; ++i) {
      if (table[i].name != name) continue;
      seen[i] = true;
      if (auto read = table[i].read(m->value, name, record); !read) return json_fail(std::move(read.error()));
      break;
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i].required && !seen[i]) return json_fail(missing_member(table[i].name));
  }
  return record;
}

template <typename Record, std::size_t N>
JsonResult<ItemInput> read_variant(const JsonValue& object, const Member<Record> (&table)[N]) {
  auto record = read_members(object, table, "kind");
  if (!record) return json_fail(std::move(record.error()));
  return ItemInput(std::in_place_type<Record>, std::move(*record));
}

}  // namespace

JsonResult<FieldInput> field_input_from_json(const JsonValue& value) {
  if (!value.IsObject()) return json_fail(not_an_object(value));
  return read_members(value, FIELD_MEMBERS);
}

JsonResult<ItemInput> item_input_from_json(const JsonValue& value) {
  if (!value.IsObject()) return json_fail(not_an_object(value));

  // The tag decides the variant, wherever it stands among the members.
  std::optional<ItemKind> kind;
  for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
    if (json_string_view(m->name) != "kind") continue;
    if (kind) return json_fail(duplicate_member("kind"));
    if (!m->value.IsString()) return json_fail(wrong_type("kind", m->value, "a string"));
    kind = item_kind_from_name(json_string_view(m->value));
    if (!kind) return json_fail(unknown_variant(json_string_view(m->value), ITEM_KIND_NAMES));
  }
  if (!kind) return json_fail(missing_member("kind"));

  switch (*kind) {
    case ItemKind::Password: return read_variant(value, PASSWORD_MEMBERS);
    case ItemKind::Contact: return read_variant(value, CONTACT_MEMBERS);
    case ItemKind::Secret: return read_variant(value, SECRET_MEMBERS);
  }
  return json_fail(missing_member("kind"));
}

}  // namespace vault::core
