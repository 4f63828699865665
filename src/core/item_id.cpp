/*
 * Converts item ids between 16 bytes and text, and makes new random ones. Reading picks the form
 * by length alone, strips any wrapping and leaves the digits to one hex reader; version and
 * variant bits are not checked there. Both written forms come from item_id_chars.
 */
#include "core/item_id.hpp"

#include "core/unicode.hpp"
#include "crypto/random.hpp"

namespace vault::core {

namespace {
// Counts digits apart from characters, so hyphens do not shift the bytes: for "3f" the first digit
// sets 0x30 and the second adds 0x0f. Callers must pass 32 plain or 36 hyphenated characters, as
// more digits would run past the 16 bytes.
std::optional<ItemId> parse_hex(std::string_view text, bool hyphenated) noexcept {
  ItemId id;
  std::size_t nibble = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
      if (c != '-') return std::nullopt;
      continue;
    }
    const int v = hex_value(c);
    if (v < 0) return std::nullopt;
    id.bytes[nibble / 2] = static_cast<std::uint8_t>(id.bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
    ++nibble;
  }
  if (nibble != 32) return std::nullopt;
  return id;
}

// The prefix must be given in lower case, since only the text is folded, and only for A to Z.
bool starts_with_ignore_case(std::string_view text, std::string_view prefix) noexcept {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
}  // namespace

std::optional<ItemId> try_parse_item_id(std::string_view text) noexcept {
  // 38 is the 36-character form plus two braces, and 45 is the same form after the 9 characters of
  // "urn:uuid:".
  switch (text.size()) {
    case 32: return parse_hex(text, false);
    case 36: return parse_hex(text, true);
    case 38:
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return parse_hex(text.substr(1, 36), true);
    case 45:
      if (!starts_with_ignore_case(text, "urn:uuid:")) return std::nullopt;
      return parse_hex(text.substr(9), true);
    default: return std::nullopt;
  }
}

Result<ItemId> parse_item_id(std::string_view text) {
  if (auto id = try_parse_item_id(text)) return *id;
  return tl::unexpected(invalid_error("Invalid UUID."));
}

std::array<char, ITEM_ID_CHARS> item_id_chars(const ItemId& id) noexcept {
  std::array<char, ITEM_ID_CHARS> out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out[at++] = '-';
    out[at++] = LOWER_HEX_DIGITS[id.bytes[i] >> 4];
    out[at++] = LOWER_HEX_DIGITS[id.bytes[i] & 0x0F];
  }
  return out;
}

std::string format_item_id(const ItemId& id) {
  const auto chars = item_id_chars(id);
  return std::string(chars.data(), chars.size());
}

ItemId new_item_id() {
  ItemId id;
  crypto::random_bytes(id.bytes);
  // Puts version 4 in the high half of byte 6 (0xA7 becomes 0x47) and the variant in the top two
  // bits of byte 8 (0xF1 becomes 0xB1). The other 122 bits stay random.
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
  return id;
}

}  // namespace vault::core
