/*
 * Writes items and fields in their stored JSON form and reads them back. An item is one flat
 * object in which the content's members sit beside id, created, updated and kind. Reading
 * therefore goes over the same object more than once: first the head, then the kind, then the
 * content that the kind selects. The head must come first, because the content's read relies on
 * its check for repeated names.
 */
#include "core/item_json.hpp"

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
  // Kept in a named local because the view passed on the next line points into it.
  const auto id = item_id_chars(item.id);
  writer.member("id", std::string_view(id.data(), id.size()));
  writer.member_int("created", item.created);
  writer.member_int("updated", item.updated);
  writer.member("kind", item_kind_name(item_kind(item.data)));
  // No inner object is opened, so a content member must not be called id, created, updated or
  // kind, or the name would appear twice.
  std::visit([&writer](const auto& content) { write_members(content, writer, ItemForm::Stored); }, item.data);
  writer.end_object();
}

// ---- Reading -------------------------------------------------------------------------------

namespace {

JsonResult<void> read_id(const JsonValue& value, std::string_view key, Item& item) {
  auto text = json_value_as<std::string>(value, key, false);
  if (!text) return json_fail(std::move(text.error()));
  // Accepts each form that try_parse_item_id does, so an id stored in braces or upper case is
  // written back hyphenated and in lower case.
  const auto id = try_parse_item_id(*text);
  if (!id) return json_fail("invalid value for `id`: not a UUID");
  item.id = *id;
  return {};
}

// The item's own members; everything else belongs to the content.
constexpr JsonMember<Item> ITEM_HEAD[] = {
    {"id", true, &read_id},
    {"created", true, &read_slot<&Item::created>},
    {"updated", true, &read_slot<&Item::updated>},
};

}  // namespace

JsonResult<Item> item_from_json(const JsonValue& value) {
  Item item;
  if (auto head = read_members<Item>(value, ITEM_HEAD, item); !head) return json_fail(std::move(head.error()));
  auto kind = json_tag_index(value, "kind", item_kind_names());
  if (!kind) return json_fail(std::move(kind.error()));
  // Keys of another kind, and unknown keys, are skipped; the head's read refused repeated names.
  auto data = visit_kind(static_cast<ItemKind>(*kind), [&value](auto type) -> JsonResult<ItemData> {
    using Content = typename decltype(type)::type;
    Content content;
    auto read = read_members<Content>(value, stored_readers<Content>(), content, Repeats::CheckedAlready, "kind");
    if (!read) return json_fail(std::move(read.error()));
    // The alternative chosen here also records the kind: item_kind later derives it from the
    // variant's index, and no separate copy is kept in the item.
    return ItemData(std::in_place_type<Content>, std::move(content));
  });
  if (!data) return json_fail(std::move(data.error()));
  item.data = std::move(*data);
  return item;
}

JsonResult<Field> field_from_json(const JsonValue& value) {
  Field field;
  // No earlier pass has looked at this object, so unlike the content's read above it does not
  // claim that repeats are already checked.
  auto read = read_members<Field>(value, stored_readers<Field>(), field);
  if (!read) return json_fail(std::move(read.error()));
  return field;
}

}  // namespace vault::core
