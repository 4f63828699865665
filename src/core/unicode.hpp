// unicode.hpp — the few Unicode text operations the vault needs (ICU underneath): trimming by
// the White_Space property, full case mappings, counting scalar values, UTF-8 checks.
// Stateless and thread-safe. Texts are UTF-8; invalid sequences are never produced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/secret_string.hpp"

namespace vault::core {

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
