/*
 * Reads an item or a single field, as sent for saving, from JSON into the input structs. For an
 * item the "kind" member is resolved first, and its index selects both the struct to fill and the
 * reader table that fills it.
 */
#include "core/item_input.hpp"

#include <cstddef>
#include <string_view>
#include <utility>

#include "core/item_model.hpp"
#include "core/json_members.hpp"

namespace vault::core {

JsonResult<FieldInput> field_input_from_json(const JsonValue& value) {
  FieldInput field;
  auto read = read_members<FieldInput>(value, input_readers<Field>(), field, Repeats::WhereTheyStand);
  if (!read) return json_fail(std::move(read.error()));
  return field;
}

JsonResult<ItemInput> item_input_from_json(const JsonValue& value) {
  if (!value.IsObject()) return json_fail(not_an_object(value));
  // The tag decides the variant, wherever it stands among the members, and is read first.
  auto kind = json_tag_index(value, "kind", item_kind_names());
  if (!kind) return json_fail(std::move(kind.error()));
  return visit_kind(static_cast<ItemKind>(*kind), [&value](auto type) -> JsonResult<ItemInput> {
    using Content = typename decltype(type)::type;
    using Input = typename ItemModel<Content>::Input;
    // Filled locally and moved out only after a complete read, so a failure hands back the reason
    // and never a half-filled input.
    Input input;
    auto read = read_members<Input>(value, input_readers<Content>(), input, Repeats::WhereTheyStand, "kind");
    if (!read) return json_fail(std::move(read.error()));
    return ItemInput(std::in_place_type<Input>, std::move(input));
  });
}

}  // namespace vault::core
