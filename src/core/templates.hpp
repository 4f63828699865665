// templates.hpp — the fixed table of the 13 secret templates (name, icon, description and the
// fields offered for a new secret) and its JSON form for the interface's editor. Constant data,
// safe to read from any thread. The back end never checks a stored secret against it.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/item.hpp"
#include "core/json.hpp"

namespace vault::core {

struct TemplateField {
  std::string_view key;
  std::string_view label;
  FieldKind kind = FieldKind::Text;
  bool required = false;  // the interface's mark only; never enforced here
  std::span<const std::string_view> choices;  // empty unless kind is Choice
  std::string_view placeholder;               // empty when there is none
};

struct Template {
  TemplateKind id = TemplateKind::Blank;
  std::string_view name;
  std::string_view icon;
  std::string_view description;
  std::span<const TemplateField> fields;  // display order; empty for "blank"
};

// In display order, which ends with "blank" (not the order of TemplateKind).
extern const std::array<Template, TEMPLATE_KIND_COUNT> TEMPLATES;

// {"id","name","icon","description","fields":[...]}, every key always.
void template_to_json(const Template& entry, JsonWriter& writer);
// {"key","label","kind","required","choices":[...],"placeholder"}, every key always.
void template_field_to_json(const TemplateField& field, JsonWriter& writer);
// The reply of list_templates: a JSON array of the whole table.
[[nodiscard]] std::string encode_templates(std::span<const Template> table = TEMPLATES);

}  // namespace vault::core
