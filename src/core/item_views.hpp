// item_views.hpp — what the commands hand the interface instead of a stored item: the list
// entry (ItemSummary with its one-line subtitle), the opened item (ItemDetail with masked
// fields) and their JSON. Pure functions of their input; no locks, no clock, no files.
// A view never carries a login's password, a TOTP secret or a secret field's value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/item.hpp"
#include "core/json.hpp"
#include "core/secret_string.hpp"

namespace vault::core {

struct ItemSummary {
  std::string id;
  ItemKind kind = ItemKind::Password;
  std::string title;
  std::string subtitle;
  std::optional<TemplateKind> template_kind;  // "template"; secrets only
  std::int64_t updated = 0;
};

struct MaskedField {
  std::string key;
  std::string label;
  FieldKind kind = FieldKind::Text;
  std::optional<std::string> value;  // always absent for the withheld kinds
  bool has_value = false;
};

struct PasswordDetail {
  std::string id;
  std::string title;
  std::string username;
  std::optional<std::string> url;
  std::optional<std::string> notes;
  bool has_totp = false;
  std::optional<std::string> totp_issuer;
  std::optional<std::string> totp_account;
  std::int64_t created = 0;
  std::int64_t updated = 0;
};

struct ContactDetail {
  std::string id;
  std::string name;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> company;
  std::optional<std::string> notes;
  std::int64_t created = 0;
  std::int64_t updated = 0;
};

struct SecretDetail {
  std::string id;
  std::string title;
  TemplateKind template_kind = TemplateKind::Blank;  // "template"
  std::vector<MaskedField> fields;
  std::optional<std::string> notes;
  std::int64_t created = 0;
  std::int64_t updated = 0;
};

// The variant's index is the ItemKind, as in ItemData.
using ItemDetail = std::variant<PasswordDetail, ContactDetail, SecretDetail>;

[[nodiscard]] ItemSummary item_summary(const Item& item);
[[nodiscard]] ItemDetail item_detail(const Item& item);
[[nodiscard]] std::vector<MaskedField> masked_fields(const std::vector<Field>& fields);

// a, b, or "a · b" when both are non-empty.
[[nodiscard]] std::string join_subtitle(std::string_view a, std::string_view b);
// "Visa", "Mastercard", "Amex", "Discover" or "Card", from a text of ASCII digits.
[[nodiscard]] std::string_view card_brand(std::string_view digits) noexcept;
// The ASCII digits of `text` in order. Wiping, since its input is usually a card number.
[[nodiscard]] SecretString digits_only(std::string_view text);

// {"id","kind","title","subtitle","template"?,"updated"}
void item_summary_to_json(const ItemSummary& summary, JsonWriter& writer);
// {"key","label","kind","value"?,"has_value"}
void masked_field_to_json(const MaskedField& field, JsonWriter& writer);
void item_kind_to_json(ItemKind kind, JsonWriter& writer);
// The whole reply text: the detail's members behind "kind".
[[nodiscard]] std::string item_detail_to_json(ItemDetail detail);

}  // namespace vault::core
