// totp_secret.hpp — TOTP secret text: Base32 (RFC 4648) decoding of what the user typed, and
// TotpError, the error type of every TOTP routine. Stateless and thread-safe.
#pragma once

#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "core/app_error.hpp"
#include "core/secret_string.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::core {

struct TotpError {
  enum class Kind { InvalidBase32, InvalidUri, EmptySecret, ClockBackwards };
  Kind kind;
  std::string detail;  // the carried text of InvalidBase32 and InvalidUri

  friend bool operator==(const TotpError&, const TotpError&) = default;
};

// "Invalid Base32 secret: {}", "Invalid otpauth URI: {}",
// "Invalid secret length: secret cannot be empty", "System clock error: time went backwards".
[[nodiscard]] std::string totp_error_text(const TotpError& error);
// Invalid, carrying the display text.
[[nodiscard]] AppError totp_error_to_app_error(const TotpError& error);
// Invalid "Invalid TOTP secret: {}" with the display text: a secret that does not decode.
[[nodiscard]] AppError totp_secret_error(const TotpError& error);

template <typename T>
using TotpResult = tl::expected<T, TotpError>;

// Drops every White_Space character and every "-"; all else stays as it is.
[[nodiscard]] SecretString normalize_secret(std::string_view text);
[[nodiscard]] TotpResult<crypto::SecretBytes> base32_decode(std::string_view text);

}  // namespace vault::core
