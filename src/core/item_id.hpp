// item_id.hpp — item ids: 128-bit version-4 UUIDs, written hyphenated in lower case and read
// in any standard textual form. Plain values; thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app_error.hpp"

namespace vault::core {

struct ItemId {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const ItemId&, const ItemId&) = default;
};

// 32 hex digits; the 8-4-4-4-12 form; that form in braces; or behind "urn:uuid:".
// Hex digits in either case. Anything else is absent.
[[nodiscard]] std::optional<ItemId> try_parse_item_id(std::string_view text) noexcept;
// As above, failing with Invalid "Invalid UUID.".
[[nodiscard]] Result<ItemId> parse_item_id(std::string_view text);
inline constexpr std::size_t ITEM_ID_CHARS = 36;
// The 8-4-4-4-12 form in lower case. The array form allocates nothing: the writers of the
// vault's JSON and the item list put one in every item.
[[nodiscard]] std::array<char, ITEM_ID_CHARS> item_id_chars(const ItemId& id) noexcept;
[[nodiscard]] std::string format_item_id(const ItemId& id);
// A fresh random version-4 (variant 1) UUID.
[[nodiscard]] ItemId new_item_id();

}  // namespace vault::core
