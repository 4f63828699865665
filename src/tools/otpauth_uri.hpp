// otpauth_uri.hpp — reading a TOTP setting from what the user typed or pasted: an
// "otpauth://totp/" URI or a bare Base32 secret. Pure functions; thread-safe. Every text that
// may hold the secret stays in wiping strings. Code generation is totp.hpp's job.
#pragma once

#include <optional>
#include <string_view>

#include "core/app_error.hpp"
#include "core/secret_string.hpp"
#include "core/totp_config.hpp"
#include "core/totp_secret.hpp"

namespace vault::tools {

inline constexpr std::string_view OTPAUTH_SCHEME = "otpauth://";
inline constexpr std::string_view OTPAUTH_TOTP_PREFIX = "otpauth://totp/";

// Whether an already trimmed input is meant as a URI (it begins with "otpauth://", byte for
// byte): parse_totp_input and the parse_totp_uri command decide alike, and each then reports
// a bare secret that does not decode in its own words.
[[nodiscard]] bool is_otpauth_uri(std::string_view trimmed) noexcept;

// "+" becomes a space and "%XX" the byte XX; a malformed escape is kept as it stands. The
// bytes are then read as UTF-8, each ill-formed sequence becoming U+FFFD. Never fails.
[[nodiscard]] core::SecretString percent_decode(std::string_view text);

// "SHA1"/"SHA-1", "SHA256"/"SHA-256", "SHA512"/"SHA-512" in any letter case; else none.
[[nodiscard]] std::optional<core::TotpAlgorithm> parse_algorithm(std::string_view text);

// An "otpauth://totp/label?query" URI. Unusable algorithm, digits and period values are
// ignored; a missing or undecodable secret fails.
[[nodiscard]] core::TotpResult<core::TotpConfig> parse_otpauth_uri(std::string_view text);

// A URI (when the trimmed text begins with "otpauth://") or a bare Base32 secret; failures
// come back as Invalid with the text the user is shown.
[[nodiscard]] core::Result<core::TotpConfig> parse_totp_input(std::string_view text);

}  // namespace vault::tools
