#include "core/item_input.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "core/item_model.hpp"
#include "core/json_members.hpp"

namespace vault::core {

namespace {

// Reads the members as written against the kind's table: the first failure in reading order
// wins, a repeat included.
template <typename Content>
JsonResult<ItemInput> read_input(const JsonValue& object) {
  using Input = typename ItemModel<Content>::Input;
  Input input;
  auto read = read_members<Input>(object, input_readers<Content>(), input, ReadOrder::AsWritten, "kind");
  if (!read) return json_fail(std::move(read.error()));
  return ItemInput(std::in_place_type<Input>, std::move(input));
}

std::array<std::string_view, 3> item_kind_names() {
  return {item_kind_name(ItemKind::Password), item_kind_name(ItemKind::Contact), item_kind_name(ItemKind::Secret)};
}

}  // namespace

JsonResult<FieldInput> field_input_from_json(const JsonValue& value) {
  FieldInput field;
  auto read = read_members<FieldInput>(value, input_readers<Field>(), field, ReadOrder::AsWritten);
  if (!read) return json_fail(std::move(read.error()));
  return field;
}

JsonResult<ItemInput> item_input_from_json(const JsonValue& value) {
  if (!value.IsObject()) return json_fail(not_an_object(value));

  // The tag decides the variant, wherever it stands among the members.
  std::optional<ItemKind> kind;
  for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
    if (json_string_view(m->name) != "kind") continue;
    if (kind) return json_fail(duplicate_member("kind"));
    if (!m->value.IsString()) return json_fail(wrong_type("kind", "a string", m->value));
    kind = item_kind_from_name(json_string_view(m->value));
    if (!kind) return json_fail(unknown_variant(json_string_view(m->value), item_kind_names()));
  }
  if (!kind) return json_fail(missing_member("kind"));

  switch (*kind) {
    case ItemKind::Password: return read_input<Password>(value);
    case ItemKind::Contact: return read_input<Contact>(value);
    case ItemKind::Secret: return read_input<Secret>(value);
  }
  return json_fail(missing_member("kind"));
}

}  // namespace vault::core
