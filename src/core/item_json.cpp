#include "core/item_json.hpp"

#include <limits>
#include <string>

#include "core/item_model.hpp"
#include "core/json_members.hpp"

namespace vault::core {

// ---- Writing -------------------------------------------------------------------------------

void template_kind_to_json(TemplateKind kind, JsonWriter& writer) { writer.string(template_kind_id(kind)); }
void field_kind_to_json(FieldKind kind, JsonWriter& writer) { writer.string(field_kind_name(kind)); }

void field_to_json(const Field& field, JsonWriter& writer) {
  writer.start_object();
  write_members(field, writer, ItemForm::Stored);
  writer.end_object();
}

void item_to_json(const Item& item, JsonWriter& writer) {
  writer.start_object();
  writer.member("id", format_item_id(item.id));
  writer.member_int("created", item.created);
  writer.member_int("updated", item.updated);
  writer.member("kind", item_kind_name(item_kind(item.data)));
  std::visit([&writer](const auto& content) { write_members(content, writer, ItemForm::Stored); }, item.data);
  writer.end_object();
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

JsonResult<void> read_id(const JsonValue& value, std::string_view key, Item& item) {
  auto text = json_text(value, key);
  if (!text) return json_fail(std::move(text.error()));
  const auto id = try_parse_item_id(*text);
  if (!id) return json_fail("invalid value for `id`: not a UUID");
  item.id = *id;
  return {};
}

template <std::int64_t Item::*Slot>
JsonResult<void> read_timestamp(const JsonValue& value, std::string_view key, Item& item) {
  auto n = json_int(value, key, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  if (!n) return json_fail(std::move(n.error()));
  item.*Slot = *n;
  return {};
}

// The item's own members; everything else belongs to the content.
constexpr JsonMember<Item> ITEM_HEAD[] = {
    {"id", true, &read_id},
    {"created", true, &read_timestamp<&Item::created>},
    {"updated", true, &read_timestamp<&Item::updated>},
};

// Keys of another kind, and unknown keys, are skipped; names are already known to be unique.
template <typename Content>
JsonResult<ItemData> read_content(const JsonValue& object) {
  Content content;
  auto read = read_members<Content>(object, stored_readers<Content>(), content, ReadOrder::AsWritten, "kind");
  if (!read) return json_fail(std::move(read.error()));
  return ItemData(std::in_place_type<Content>, std::move(content));
}

}  // namespace

JsonResult<Item> item_from_json(const JsonValue& value) {
  Item item;
  if (auto head = read_members<Item>(value, ITEM_HEAD, item, ReadOrder::RepeatsFirst); !head) {
    return json_fail(std::move(head.error()));
  }
  const JsonValue* kind = find_member(value, "kind");
  if (kind == nullptr) return json_fail(missing_member("kind"));
  if (!kind->IsString()) return json_fail(wrong_type("kind", "a string", *kind));
  const auto item_kind = item_kind_from_name(json_string_view(*kind));
  if (!item_kind) return json_fail("unknown variant for `kind`, expected one of password, contact, secret");

  JsonResult<ItemData> data = json_fail("unknown variant for `kind`");
  switch (*item_kind) {
    case ItemKind::Password: data = read_content<Password>(value); break;
    case ItemKind::Contact: data = read_content<Contact>(value); break;
    case ItemKind::Secret: data = read_content<Secret>(value); break;
  }
  if (!data) return json_fail(std::move(data.error()));
  item.data = std::move(*data);
  return item;
}

JsonResult<Field> field_from_json(const JsonValue& value) {
  Field field;
  auto read = read_members<Field>(value, stored_readers<Field>(), field, ReadOrder::RepeatsFirst);
  if (!read) return json_fail(std::move(read.error()));
  return field;
}

}  // namespace vault::core
