// item_json.hpp — the stored JSON form of items and fields inside the sealed payload.
// Stateless. Readers refuse a member given twice and skip members they do not know.
#pragma once

#include "core/item.hpp"
#include "core/json.hpp"

namespace vault::core {

void item_to_json(const Item& item, JsonWriter& writer);
void field_to_json(const Field& field, JsonWriter& writer);
void template_kind_to_json(TemplateKind kind, JsonWriter& writer);
void field_kind_to_json(FieldKind kind, JsonWriter& writer);

[[nodiscard]] JsonResult<Item> item_from_json(const JsonValue& value);
[[nodiscard]] JsonResult<Field> field_from_json(const JsonValue& value);

}  // namespace vault::core
