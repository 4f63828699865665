// item.hpp — the vault's records: an Item with its content (a login, a contact or a templated
// secret with custom fields) and the names of their kinds. Every text is a SecretString, so a
// record wipes itself whenever it is released. Plain values; not thread-safe.
// The stored JSON form is item_json.hpp's; the limits are limits.hpp's, checked against each
// kind's member table (item_model.hpp) by validation.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "core/item_id.hpp"
#include "core/secret_string.hpp"
#include "core/totp_config.hpp"

namespace vault::core {

enum class FieldKind : std::uint8_t { Text = 0, Secret = 1, LongText = 2, LongSecret = 3, Date = 4, Choice = 5 };

enum class TemplateKind : std::uint8_t {
  Blank = 0,
  BankAccount = 1,
  PaymentCard = 2,
  MobileMoney = 3,
  CryptoWallet = 4,
  IdentityDocument = 5,
  RecoveryCodes = 6,
  ApiCredential = 7,
  ServerDatabase = 8,
  WifiNetwork = 9,
  SoftwareLicence = 10,
  InsuranceMedical = 11,
  PrivateNote = 12,
};
inline constexpr std::size_t TEMPLATE_KIND_COUNT = 13;

enum class ItemKind : std::uint8_t { Password = 0, Contact = 1, Secret = 2 };

// Every name of a kind, in the enumeration's order (a value's index is the enumerator).
[[nodiscard]] std::span<const std::string_view> field_kind_names() noexcept;
[[nodiscard]] std::span<const std::string_view> template_kind_ids() noexcept;
[[nodiscard]] std::span<const std::string_view> item_kind_names() noexcept;

// "text", "secret", "long-text", "long-secret", "date", "choice".
[[nodiscard]] std::string_view field_kind_name(FieldKind kind) noexcept;
[[nodiscard]] std::optional<FieldKind> field_kind_from_name(std::string_view name) noexcept;
// "blank", "bank-account", ..., "private-note".
[[nodiscard]] std::string_view template_kind_id(TemplateKind kind) noexcept;
[[nodiscard]] std::optional<TemplateKind> template_kind_from_id(std::string_view id) noexcept;
// "password", "contact", "secret".
[[nodiscard]] std::string_view item_kind_name(ItemKind kind) noexcept;
[[nodiscard]] std::optional<ItemKind> item_kind_from_name(std::string_view name) noexcept;
// Kinds whose values are withheld from views and revealed on request.
[[nodiscard]] constexpr bool is_secret_field_kind(FieldKind kind) noexcept {
  return kind == FieldKind::Secret || kind == FieldKind::LongSecret;
}

struct Field {
  SecretString key;
  SecretString label;
  FieldKind kind = FieldKind::Text;
  SecretString value;
};

struct Password {
  SecretString title;
  SecretString username;
  SecretString password;
  std::optional<SecretString> url;
  std::optional<SecretString> notes;
  std::optional<TotpConfig> totp;
};

struct Contact {
  SecretString name;
  std::optional<SecretString> email;
  std::optional<SecretString> phone;
  std::optional<SecretString> company;
  std::optional<SecretString> notes;
};

struct Secret {
  SecretString title;
  TemplateKind template_kind = TemplateKind::Blank;  // "template" in JSON
  std::vector<Field> fields;
  std::optional<SecretString> notes;
};

// The first field keyed exactly `key` (byte for byte, no trimming), or null; later fields with
// that key never count.
[[nodiscard]] const Field* find_field(std::span<const Field> fields, std::string_view key) noexcept;

// The variant's index is the ItemKind.
using ItemData = std::variant<Password, Contact, Secret>;

[[nodiscard]] inline ItemKind item_kind(const ItemData& data) noexcept {
  return static_cast<ItemKind>(data.index());
}

struct Item {
  ItemId id;
  std::int64_t created = 0;
  std::int64_t updated = 0;
  ItemData data;
};

}  // namespace vault::core
