// item_views.hpp — what the commands hand the interface instead of a stored item: the list
// entry (ItemSummary with its one-line subtitle) and the opened item (its detail, with masked
// fields), as JSON. Pure functions of their input; no locks, no clock, no files.
// A view never carries a login's password, a TOTP secret or a secret field's value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/item.hpp"
#include "core/json.hpp"
#include "core/secret_string.hpp"

namespace vault::core {

// A list entry. Its texts are copies that wipe themselves, like the record's.
struct ItemSummary {
  ItemId id;
  ItemKind kind = ItemKind::Password;
  SecretString title;
  SecretString subtitle;
  std::optional<TemplateKind> template_kind;  // "template"; secrets only
  std::int64_t updated = 0;
};

[[nodiscard]] ItemSummary item_summary(const Item& item);

// The template fields a secret's subtitle reads, by key, in the order the subtitle uses them
// (unused slots empty); a template not listed reads its first text field. A test checks every
// key against the template's own fields.
struct SubtitleKeys {
  TemplateKind kind;
  std::array<std::string_view, 3> keys;
};
inline constexpr SubtitleKeys SUBTITLE_KEYS[] = {
    {TemplateKind::BankAccount, {"bank_name", "currency"}},
    {TemplateKind::PaymentCard, {"card_number"}},
    {TemplateKind::MobileMoney, {"provider", "registered_number"}},
    {TemplateKind::CryptoWallet, {"wallet_name", "network"}},
    {TemplateKind::IdentityDocument, {"document_type", "issuing_country"}},
    {TemplateKind::RecoveryCodes, {"service", "codes"}},
    {TemplateKind::ApiCredential, {"service", "environment"}},
    {TemplateKind::ServerDatabase, {"username", "host", "port"}},
    {TemplateKind::WifiNetwork, {"ssid", "security"}},
    {TemplateKind::SoftwareLicence, {"product", "version"}},
    {TemplateKind::InsuranceMedical, {"provider", "plan"}},
    {TemplateKind::PrivateNote, {"date"}},
};

// a, b, or "a · b" when both are non-empty.
[[nodiscard]] SecretString join_subtitle(std::string_view a, std::string_view b);
// "Visa", "Mastercard", "Amex", "Discover" or "Card", from a text of ASCII digits.
[[nodiscard]] std::string_view card_brand(std::string_view digits) noexcept;
// The ASCII digits of `text` in order. Wiping, since its input is usually a card number.
[[nodiscard]] SecretString digits_only(std::string_view text);

// {"id","kind","title","subtitle","template"?,"updated"}
void item_summary_to_json(const ItemSummary& summary, JsonWriter& writer);
// The same bytes as item_summary_to_json(item_summary(item)), read straight from the item
// without copying its texts: the item list writes thousands.
void item_summary_to_json(const Item& item, JsonWriter& writer);
void item_kind_to_json(ItemKind kind, JsonWriter& writer);
// The opened item, written straight from the record: "kind", "id", the members that views
// show (a secret's fields masked: {"key","label","kind","value"?,"has_value"}), "created",
// "updated".
void item_detail_to_json(const Item& item, JsonWriter& writer);

}  // namespace vault::core
