// unicode.hpp — the few Unicode text operations the vault needs (ICU underneath): trimming by
// the White_Space property, full case mappings, counting scalar values, UTF-8 checks; and the
// ASCII hexadecimal digits.
// Stateless and thread-safe. Texts are UTF-8; invalid sequences are never produced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/secret_string.hpp"

namespace vault::core {

// U+FFFD REPLACEMENT CHARACTER, and its UTF-8: what an ill-formed byte reads as and is shown as.
inline constexpr char32_t REPLACEMENT_SCALAR = U'\uFFFD';
inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// The digits written in lower case; a digit read in either case has its value, any other byte -1.
inline constexpr std::string_view LOWER_HEX_DIGITS = "0123456789abcdef";
[[nodiscard]] constexpr int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[nodiscard]] bool is_white_space(char32_t c) noexcept;
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// The text without White_Space characters at either end (a view into the same bytes).
[[nodiscard]] std::string_view trim_whitespace(std::string_view text) noexcept;

// Full Unicode case mappings (one character may become several). Invalid UTF-8 is kept as
// it stands.
[[nodiscard]] std::string unicode_lowercase(std::string_view text);
[[nodiscard]] std::string unicode_uppercase(std::string_view text);
// The same mappings into a wiping string, for passwords and TOTP secrets.
[[nodiscard]] SecretString unicode_lowercase_secret(std::string_view text);
[[nodiscard]] SecretString unicode_uppercase_secret(std::string_view text);

// The number of Unicode scalar values; each invalid byte counts as one.
[[nodiscard]] std::size_t char_count(std::string_view text) noexcept;

// Decodes the scalar value at `pos` and moves `pos` past it; an invalid byte gives U+FFFD
// and moves by one.
[[nodiscard]] char32_t next_scalar(std::string_view text, std::size_t& pos) noexcept;
// Appends `c` in UTF-8.
void append_utf8(std::string& out, char32_t c);
// `text` with each ill-formed byte turned into U+FFFD (valid text comes back as it was). Not for
// secrets: the result is a plain string.
[[nodiscard]] std::string repaired_utf8(std::string_view text);

}  // namespace vault::core
