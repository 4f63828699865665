#include "core/item_json.hpp"

#include <limits>
#include <string>
#include <vector>

namespace vault::core {

// ---- Writing -------------------------------------------------------------------------------

void template_kind_to_json(TemplateKind kind, JsonWriter& writer) { writer.string(template_kind_id(kind)); }
void field_kind_to_json(FieldKind kind, JsonWriter& writer) { writer.string(field_kind_name(kind)); }

void field_to_json(const Field& field, JsonWriter& writer) {
  writer.start_object();
  writer.member("key", field.key);
  writer.member("label", field.label);
  writer.key("kind");
  field_kind_to_json(field.kind, writer);
  writer.member("value", field.value);
  writer.end_object();
}

namespace {
void optional_member(JsonWriter& writer, std::string_view name, const std::optional<SecretString>& text) {
  if (text) writer.member(name, *text);
}

void write_content(const Password& login, JsonWriter& writer) {
  writer.member("title", login.title);
  writer.member("username", login.username);
  writer.member("password", login.password);
  optional_member(writer, "url", login.url);
  optional_member(writer, "notes", login.notes);
  if (login.totp) {
    writer.key("totp");
    totp_config_to_json(*login.totp, writer);
  }
}

void write_content(const Contact& contact, JsonWriter& writer) {
  writer.member("name", contact.name);
  optional_member(writer, "email", contact.email);
  optional_member(writer, "phone", contact.phone);
  optional_member(writer, "company", contact.company);
  optional_member(writer, "notes", contact.notes);
}

void write_content(const Secret& secret, JsonWriter& writer) {
  writer.member("title", secret.title);
  writer.key("template");
  template_kind_to_json(secret.template_kind, writer);
  writer.key("fields");
  writer.start_array();
  for (const Field& field : secret.fields) field_to_json(field, writer);
  writer.end_array();
  optional_member(writer, "notes", secret.notes);
}
}  // namespace

void item_to_json(const Item& item, JsonWriter& writer) {
  writer.start_object();
  writer.member("id", format_item_id(item.id));
  writer.member_int("created", item.created);
  writer.member_int("updated", item.updated);
  writer.member("kind", item_kind_name(item_kind(item.data)));
  std::visit([&writer](const auto& content) { write_content(content, writer); }, item.data);
  writer.end_object();
}

// ---- Reading -------------------------------------------------------------------------------
//
// JsonObject::open has already refused any member name given twice (known or not), so the
// readers below never meet a repeated key.

namespace {
using Member = JsonValue::Member;
using Entries = std::vector<const Member*>;

std::string_view name_of(const Member& member) { return json_string_view(member.name); }

tl::unexpected<std::string> in_member(std::string_view key, const std::string& reason) {
  return json_fail(std::string(key) + ": " + reason);
}

// Reads a required text into `out`.
JsonResult<void> read_text(const JsonValue& value, std::string_view key, SecretString& out, bool& seen) {
  auto text = json_secret(value, key);
  if (!text) return json_fail(std::move(text.error()));
  out = std::move(*text);
  seen = true;
  return {};
}

// Reads an optional text (a string, or null for absent) into `out`.
JsonResult<void> read_optional(const JsonValue& value, std::string_view key, std::optional<SecretString>& out) {
  auto text = json_optional_secret(value, key);
  if (!text) return json_fail(std::move(text.error()));
  out = std::move(*text);
  return {};
}

JsonResult<Password> read_password(const Entries& entries) {
  Password login;
  bool has_title = false, has_username = false, has_password = false;
  for (const Member* entry : entries) {
    const std::string_view key = name_of(*entry);
    const JsonValue& v = entry->value;
    JsonResult<void> read;
    if (key == "title") {
      read = read_text(v, key, login.title, has_title);
    } else if (key == "username") {
      read = read_text(v, key, login.username, has_username);
    } else if (key == "password") {
      read = read_text(v, key, login.password, has_password);
    } else if (key == "url") {
      read = read_optional(v, key, login.url);
    } else if (key == "notes") {
      read = read_optional(v, key, login.notes);
    } else if (key == "totp") {
      if (v.IsNull()) {
        login.totp.reset();
      } else {
        auto totp = totp_config_from_json(v);
        if (!totp) return in_member(key, totp.error());
        login.totp = std::move(*totp);
      }
    }
    if (!read) return json_fail(std::move(read.error()));
  }
  if (!has_title) return json_fail(missing_member("title"));
  if (!has_username) return json_fail(missing_member("username"));
  if (!has_password) return json_fail(missing_member("password"));
  return login;
}

JsonResult<Contact> read_contact(const Entries& entries) {
  Contact contact;
  bool has_name = false;
  for (const Member* entry : entries) {
    const std::string_view key = name_of(*entry);
    const JsonValue& v = entry->value;
    JsonResult<void> read;
    if (key == "name") {
      read = read_text(v, key, contact.name, has_name);
    } else if (key == "email") {
      read = read_optional(v, key, contact.email);
    } else if (key == "phone") {
      read = read_optional(v, key, contact.phone);
    } else if (key == "company") {
      read = read_optional(v, key, contact.company);
    } else if (key == "notes") {
      read = read_optional(v, key, contact.notes);
    }
    if (!read) return json_fail(std::move(read.error()));
  }
  if (!has_name) return json_fail(missing_member("name"));
  return contact;
}

JsonResult<std::vector<Field>> read_fields(const JsonValue& value) {
  if (!value.IsArray()) return json_fail("invalid type for `fields`: " + json_type_name(value) + ", expected an array");
  std::vector<Field> fields;
  fields.reserve(value.Size());
  for (const JsonValue& element : value.GetArray()) {
    auto field = field_from_json(element);
    if (!field) return json_fail("fields[" + std::to_string(fields.size()) + "]: " + field.error());
    fields.push_back(std::move(*field));
  }
  return fields;
}

JsonResult<Secret> read_secret(const Entries& entries) {
  Secret secret;
  bool has_title = false, has_template = false, has_fields = false;
  for (const Member* entry : entries) {
    const std::string_view key = name_of(*entry);
    const JsonValue& v = entry->value;
    JsonResult<void> read;
    if (key == "title") {
      read = read_text(v, key, secret.title, has_title);
    } else if (key == "template") {
      if (!v.IsString()) return json_fail("invalid type for `template`: " + json_type_name(v) + ", expected a string");
      const auto kind = template_kind_from_id(json_string_view(v));
      if (!kind) return json_fail("unknown variant for `template`");
      secret.template_kind = *kind;
      has_template = true;
    } else if (key == "fields") {
      auto fields = read_fields(v);
      if (!fields) return json_fail(std::move(fields.error()));
      secret.fields = std::move(*fields);
      has_fields = true;
    } else if (key == "notes") {
      read = read_optional(v, key, secret.notes);
    }
    if (!read) return json_fail(std::move(read.error()));
  }
  if (!has_title) return json_fail(missing_member("title"));
  if (!has_template) return json_fail(missing_member("template"));
  if (!has_fields) return json_fail(missing_member("fields"));
  return secret;
}

JsonResult<ItemData> read_content(const Entries& set_aside) {
  const JsonValue* kind = nullptr;
  Entries entries;
  entries.reserve(set_aside.size());
  for (const Member* entry : set_aside) {
    if (name_of(*entry) == "kind") {
      if (kind != nullptr) return json_fail(duplicate_member("kind"));
      kind = &entry->value;
    } else {
      entries.push_back(entry);
    }
  }
  if (kind == nullptr) return json_fail(missing_member("kind"));
  if (!kind->IsString()) return json_fail("invalid type for `kind`: " + json_type_name(*kind) + ", expected a string");
  const auto item_kind = item_kind_from_name(json_string_view(*kind));
  if (!item_kind) return json_fail("unknown variant for `kind`, expected one of password, contact, secret");

  // Keys of another variant, and unknown keys, are skipped by each reader.
  switch (*item_kind) {
    case ItemKind::Password: {
      auto login = read_password(entries);
      if (!login) return json_fail(std::move(login.error()));
      return ItemData(std::move(*login));
    }
    case ItemKind::Contact: {
      auto contact = read_contact(entries);
      if (!contact) return json_fail(std::move(contact.error()));
      return ItemData(std::move(*contact));
    }
    case ItemKind::Secret: {
      auto secret = read_secret(entries);
      if (!secret) return json_fail(std::move(secret.error()));
      return ItemData(std::move(*secret));
    }
  }
  return json_fail("unknown variant for `kind`");
}

JsonResult<std::int64_t> read_timestamp(const JsonValue& value, std::string_view key) {
  return json_int(value, key, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}
}  // namespace

JsonResult<Item> item_from_json(const JsonValue& value) {
  auto object = JsonObject::open(value);
  if (!object) return json_fail(std::move(object.error()));

  std::optional<ItemId> id;
  std::optional<std::int64_t> created;
  std::optional<std::int64_t> updated;
  Entries set_aside;
  set_aside.reserve(value.MemberCount());
  for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
    const std::string_view key = name_of(*m);
    if (key == "id") {
      auto text = json_text(m->value, key);
      if (!text) return json_fail(std::move(text.error()));
      id = try_parse_item_id(*text);
      if (!id) return json_fail("invalid value for `id`: not a UUID");
    } else if (key == "created" || key == "updated") {
      auto n = read_timestamp(m->value, key);
      if (!n) return json_fail(std::move(n.error()));
      (key == "created" ? created : updated) = *n;
    } else {
      set_aside.push_back(&*m);
    }
  }
  if (!id) return json_fail(missing_member("id"));
  if (!created) return json_fail(missing_member("created"));
  if (!updated) return json_fail(missing_member("updated"));

  auto data = read_content(set_aside);
  if (!data) return json_fail(std::move(data.error()));
  return Item{*id, *created, *updated, std::move(*data)};
}

JsonResult<Field> field_from_json(const JsonValue& value) {
  auto object = JsonObject::open(value);
  if (!object) return json_fail(std::move(object.error()));

  Field field;
  bool has_key = false, has_label = false, has_kind = false, has_value = false;
  for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
    const std::string_view key = name_of(*m);
    const JsonValue& v = m->value;
    JsonResult<void> read;
    if (key == "key") {
      read = read_text(v, key, field.key, has_key);
    } else if (key == "label") {
      read = read_text(v, key, field.label, has_label);
    } else if (key == "value") {
      read = read_text(v, key, field.value, has_value);
    } else if (key == "kind") {
      if (!v.IsString()) return json_fail("invalid type for `kind`: " + json_type_name(v) + ", expected a string");
      const auto kind = field_kind_from_name(json_string_view(v));
      if (!kind) return json_fail("unknown variant for `kind`");
      field.kind = *kind;
      has_kind = true;
    }
    if (!read) return json_fail(std::move(read.error()));
  }
  if (!has_key) return json_fail(missing_member("key"));
  if (!has_label) return json_fail(missing_member("label"));
  if (!has_kind) return json_fail(missing_member("kind"));
  if (!has_value) return json_fail(missing_member("value"));
  return field;
}

}  // namespace vault::core
