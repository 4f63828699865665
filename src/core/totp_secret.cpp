#include "core/totp_secret.hpp"

#include <cstdint>

#include "core/clock.hpp"
#include "core/unicode.hpp"

namespace vault::core {

std::string totp_error_text(const TotpError& error) {
  switch (error.kind) {
    case TotpError::Kind::InvalidBase32:
      return "Invalid Base32 secret: " + error.detail;
    case TotpError::Kind::InvalidUri:
      return "Invalid otpauth URI: " + error.detail;
    case TotpError::Kind::ClockBackwards:
      return std::string(CLOCK_BACKWARDS_MESSAGE);
    case TotpError::Kind::EmptySecret:
      break;
  }
  // EmptySecret, and any value outside the enumeration.
  return "Invalid secret length: secret cannot be empty";
}

AppError totp_error_to_app_error(const TotpError& error) { return invalid_error(totp_error_text(error)); }

AppError totp_secret_error(const TotpError& error) {
  return invalid_error("Invalid TOTP secret: " + totp_error_text(error));
}

SecretString normalize_secret(std::string_view text) {
  SecretString out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = next_scalar(text, pos);
    if (c == U'-' || is_white_space(c)) continue;
    // Copy the original bytes, so that even an invalid sequence stays exactly as it was.
    out.append(text.substr(start, pos - start));
  }
  return out;
}

namespace {
int base32_value(char32_t c) noexcept {
  if (c >= U'A' && c <= U'Z') return static_cast<int>(c - U'A');
  if (c >= U'a' && c <= U'z') return static_cast<int>(c - U'a');
  if (c >= U'2' && c <= U'7') return static_cast<int>(c - U'2') + 26;
  return -1;
}
}  // namespace

TotpResult<crypto::SecretBytes> base32_decode(std::string_view text) {
  const SecretString normalized = normalize_secret(text);
  const std::string_view input = normalized.view();
  if (input.empty()) return tl::unexpected(TotpError{TotpError::Kind::EmptySecret, {}});

  crypto::SecretBytes out;
  out.reserve(input.size() * 5 / 8 + 1);
  std::uint32_t buffer = 0;
  unsigned bits = 0;
  for (std::size_t pos = 0; pos < input.size();) {
    const std::size_t start = pos;
    const char32_t c = next_scalar(input, pos);
    if (c == U'=') break;  // padding ends the text; what follows is not looked at
    const int value = base32_value(c);
    if (value < 0) {
      crypto::secure_wipe(&buffer, sizeof buffer);
      // The offending character as it stood; an invalid byte is shown as U+FFFD so the
      // message stays valid UTF-8.
      std::string shown;
      if (c == REPLACEMENT_SCALAR && !is_valid_utf8(input.substr(start, pos - start))) {
        shown = REPLACEMENT_CHARACTER;
      } else {
        shown.assign(input.substr(start, pos - start));
      }
      return tl::unexpected(
          TotpError{TotpError::Kind::InvalidBase32, "Invalid Base32 character '" + shown + "'"});
    }
    // Only the low 5 + 7 bits ever matter, so the accumulator cannot overflow.
    buffer = ((buffer << 5) | static_cast<std::uint32_t>(value)) & 0xFFFu;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFFu));
    }
  }
  crypto::secure_wipe(&buffer, sizeof buffer);
  if (out.empty()) return tl::unexpected(TotpError{TotpError::Kind::EmptySecret, {}});
  return out;
}

}  // namespace vault::core
