// item_input.hpp — what save_item receives as its "item" argument (a new item or a change to
// one) and its JSON reader. The reader checks only the shape: it neither trims, nor checks
// lengths, nor parses the id. Pure; no locks. Texts wipe themselves, like the records'.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/item.hpp"
#include "core/json.hpp"
#include "core/secret_string.hpp"

namespace vault::core {

struct FieldInput {
  SecretString key;
  SecretString label;
  FieldKind kind = FieldKind::Text;
  std::optional<SecretString> value;
};

struct PasswordInput {
  std::optional<std::string> id;  // absent for a new item; parsed by save_item
  SecretString title;
  SecretString username;
  std::optional<SecretString> password;
  std::optional<SecretString> url;
  std::optional<SecretString> notes;
  std::optional<SecretString> totp_uri;
  std::optional<bool> remove_totp;
};

struct ContactInput {
  std::optional<std::string> id;
  SecretString name;
  std::optional<SecretString> email;
  std::optional<SecretString> phone;
  std::optional<SecretString> company;
  std::optional<SecretString> notes;
};

struct SecretInput {
  std::optional<std::string> id;
  SecretString title;
  TemplateKind template_kind = TemplateKind::Blank;  // "template"
  std::vector<FieldInput> fields;
  std::optional<SecretString> notes;
};

// The variant's index is the ItemKind, as in ItemData.
using ItemInput = std::variant<PasswordInput, ContactInput, SecretInput>;

// Reasons name the member ("missing field `username`", "duplicate field `kind`", "invalid
// type for `remove_totp`: ...", "unknown variant `Password`, expected one of ..."); the first
// failure in reading order wins.
[[nodiscard]] JsonResult<ItemInput> item_input_from_json(const JsonValue& value);
[[nodiscard]] JsonResult<FieldInput> field_input_from_json(const JsonValue& value);

}  // namespace vault::core
