/*
 * Translates the kinds of fields, templates and items to their names and back, and looks up a
 * field by its key. Each kind has one table in which a name's position is the enumerator's number,
 * and two shared templates search these tables in either direction.
 */
#include "core/item.hpp"

#include <array>

namespace vault::core {

namespace {
// The order must follow FieldKind: "date" stands at index 4, which is FieldKind::Date. A name
// inserted in the middle without the same change to the enumeration would shift the meaning of
// those after it.
constexpr std::array<std::string_view, 6> FIELD_KIND_NAMES = {
    "text", "secret", "long-text", "long-secret", "date", "choice",
};

// A name too many does not compile, but one too few would leave an empty entry at the end, which
// an empty text would then match.
constexpr std::array<std::string_view, TEMPLATE_KIND_COUNT> TEMPLATE_KIND_IDS = {
    "blank",          "bank-account",      "payment-card",  "mobile-money",     "crypto-wallet",
    "identity-document", "recovery-codes", "api-credential", "server-database", "wifi-network",
    "software-licence", "insurance-medical", "private-note",
};

constexpr std::array<std::string_view, 3> ITEM_KIND_NAMES = {"password", "contact", "secret"};

// Names are matched exactly: no case folding, no trimming.
template <typename Kind, std::size_t N>
std::optional<Kind> find_name(const std::array<std::string_view, N>& names, std::string_view name) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<Kind>(i);
  }
  return std::nullopt;
}

// A number outside the enumeration, such as 6 for a field kind, gives an empty name instead of a
// read past the table.
template <std::size_t N>
std::string_view name_at(const std::array<std::string_view, N>& names, std::size_t index) noexcept {
  return index < N ? names[index] : std::string_view();
}
}  // namespace

std::span<const std::string_view> field_kind_names() noexcept { return FIELD_KIND_NAMES; }
std::span<const std::string_view> template_kind_ids() noexcept { return TEMPLATE_KIND_IDS; }
std::span<const std::string_view> item_kind_names() noexcept { return ITEM_KIND_NAMES; }

std::string_view field_kind_name(FieldKind kind) noexcept {
  return name_at(FIELD_KIND_NAMES, static_cast<std::size_t>(kind));
}
std::optional<FieldKind> field_kind_from_name(std::string_view name) noexcept {
  return find_name<FieldKind>(FIELD_KIND_NAMES, name);
}

std::string_view template_kind_id(TemplateKind kind) noexcept {
  return name_at(TEMPLATE_KIND_IDS, static_cast<std::size_t>(kind));
}
std::optional<TemplateKind> template_kind_from_id(std::string_view id) noexcept {
  return find_name<TemplateKind>(TEMPLATE_KIND_IDS, id);
}

// The result points into the caller's fields, so it is valid only until they are moved or
// released.
const Field* find_field(std::span<const Field> fields, std::string_view key) noexcept {
  for (const Field& field : fields) {
    if (field.key.view() == key) return &field;
  }
  return nullptr;
}

std::string_view item_kind_name(ItemKind kind) noexcept {
  return name_at(ITEM_KIND_NAMES, static_cast<std::size_t>(kind));
}
std::optional<ItemKind> item_kind_from_name(std::string_view name) noexcept {
  return find_name<ItemKind>(ITEM_KIND_NAMES, name);
}

}  // namespace vault::core
