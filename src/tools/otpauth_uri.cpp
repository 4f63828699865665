/*
 * Turns typed or pasted text into a TotpConfig. parse_totp_input trims the text and picks the
 * route: text that begins with the otpauth scheme goes to parse_otpauth_uri, anything else is
 * tested as a bare Base32 secret and keeps the config's defaults for the other settings. The URI
 * route cuts the text at its raw delimiters first, decodes each part afterwards and checks each
 * value as it meets it. Failures travel as TotpError until parse_totp_input maps them to the
 * application's error type.
 */
#include "tools/otpauth_uri.hpp"

#include <cstdint>
#include <limits>

#include "core/unicode.hpp"

namespace vault::tools {

namespace {
core::TotpError invalid_uri(std::string text) {
  return core::TotpError{core::TotpError::Kind::InvalidUri, std::move(text)};
}

// Optional "+", then at least one ASCII digit and nothing else, no larger than `max`.
std::optional<std::uint64_t> parse_decimal(std::string_view text, std::uint64_t max) noexcept {
  // One sign is dropped at most, so "++5" and a lone "+" are refused. In a query a raw "+" has
  // already become a space by now; only "%2B" arrives here as a plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before the multiplication, so the sum can neither pass max nor wrap. With max 255 and
    // value 25, digit 5 gives (255 - 5) / 10 = 25 and is taken, digit 6 gives 24 and is refused.
    // max must be at least 9, or the subtraction would wrap.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<core::SecretString> trimmed_or_none(std::string_view text) {
  const std::string_view trimmed = core::trim_whitespace(text);
  if (trimmed.empty()) return std::nullopt;
  return core::SecretString(trimmed);
}
}  // namespace

// Works in two passes because one character may be spread over several escapes: "%C3%A9" is two
// bytes first and one letter only once both are read together as UTF-8.
core::SecretString percent_decode(std::string_view text) {
  core::SecretString bytes;
  // The first pass never writes more bytes than it reads, so this reservation is enough for it.
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '+') {
      bytes.push_back(' ');
      ++i;
    } else if (c == '%' && i + 2 < text.size()) {
      const int high = core::hex_value(text[i + 1]);
      const int low = core::hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // For "%4A" high is 4 and low is 10, which gives the byte 0x4A, "J".
        bytes.push_back(static_cast<char>((high << 4) | low));
      } else {
        // Malformed: the two bytes go with the "%" and are not looked at again.
        bytes.append(text.substr(i, 3));
      }
      i += 3;
    } else if (c == '%') {
      // A "%" with one byte or none after it: copied with that byte, which is not read on its
      // own (so a "+" there stays "+").
      bytes.append(text.substr(i, 2));
      i = text.size();
    } else {
      bytes.push_back(c);
      ++i;
    }
  }

  const std::string_view raw = bytes.view();
  core::SecretString out;
  out.reserve(raw.size());
  for (std::size_t pos = 0; pos < raw.size();) {
    const std::size_t start = pos;
    // next_scalar moves pos past what it read, so start to pos is the source of this character. A
    // genuine U+FFFD in the text also lands here and is written back unchanged.
    if (core::next_scalar(raw, pos) == core::REPLACEMENT_SCALAR) {
      out.append(core::REPLACEMENT_CHARACTER);
    } else {
      out.append(raw.substr(start, pos - start));
    }
  }
  return out;
}

std::optional<core::TotpAlgorithm> parse_algorithm(std::string_view text) {
  // Only the letter case is evened out. Spaces are not trimmed, so " sha1" matches nothing and the
  // URI parser leaves the algorithm as it was.
  const std::string upper = core::unicode_uppercase(text);
  if (upper == "SHA1" || upper == "SHA-1") return core::TotpAlgorithm::Sha1;
  if (upper == "SHA256" || upper == "SHA-256") return core::TotpAlgorithm::Sha256;
  if (upper == "SHA512" || upper == "SHA-512") return core::TotpAlgorithm::Sha512;
  return std::nullopt;
}

core::TotpResult<core::TotpConfig> parse_otpauth_uri(std::string_view text) {
  const std::string_view trimmed = core::trim_whitespace(text);
  if (!trimmed.starts_with(OTPAUTH_TOTP_PREFIX)) {
    return tl::unexpected(invalid_uri("URI must begin with 'otpauth://totp/'"));
  }
  const std::string_view rest = trimmed.substr(OTPAUTH_TOTP_PREFIX.size());
  const std::size_t question = rest.find('?');
  if (question == std::string_view::npos) {
    return tl::unexpected(invalid_uri("Missing query parameters in URI"));
  }
  // Split before decoding, so escaped "?", "&" and "=" stay inside their part.
  const std::string_view raw_label = rest.substr(0, question);
  std::string_view query = rest.substr(question + 1);

  core::TotpConfig config;
  std::optional<core::SecretString> label_issuer;
  {
    const core::SecretString label = percent_decode(raw_label);
    const std::string_view decoded = label.view();
    // Searched after decoding, so "Acme%3Aada" splits like "Acme:ada" into issuer and account.
    // Later colons stay in the account.
    const std::size_t colon = decoded.find(':');
    if (colon == std::string_view::npos) {
      config.account = trimmed_or_none(decoded);
    } else {
      label_issuer = trimmed_or_none(decoded.substr(0, colon));
      config.account = trimmed_or_none(decoded.substr(colon + 1));
    }
  }

  bool have_secret = false;
  std::optional<core::SecretString> query_issuer;
  // Takes one "&" piece per turn; the last one has no "&" and ends the loop. For a repeated
  // parameter the last usable value wins, but a bad secret fails at once, even after a good one.
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    // Only the first "=" separates, so padding at the end of a Base32 secret stays in the value.
    // The key is compared without percent-decoding, and pieces without "=" are skipped.
    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
      const std::string key = core::unicode_lowercase(piece.substr(0, equals));
      const core::SecretString value = percent_decode(piece.substr(equals + 1));
      if (key == "secret") {
        core::SecretString secret = core::unicode_uppercase_secret(core::trim_whitespace(value.view()));
        if (secret.empty()) return tl::unexpected(core::TotpError{core::TotpError::Kind::EmptySecret, {}});
        // Decoding is only a test here. The config keeps the trimmed upper-case text, which is
        // decoded again when a code is generated.
        const auto decoded = core::base32_decode(secret.view());
        if (!decoded) return tl::unexpected(decoded.error());
        config.secret = std::move(secret);
        have_secret = true;
      } else if (key == "issuer") {
        if (auto issuer = trimmed_or_none(value.view())) query_issuer = std::move(issuer);
      } else if (key == "algorithm") {
        if (const auto algorithm = parse_algorithm(value.view())) config.algorithm = *algorithm;
      } else if (key == "digits") {
        const auto digits = parse_decimal(value.view(), std::numeric_limits<std::uint8_t>::max());
        if (digits && *digits >= core::MIN_TOTP_DIGITS && *digits <= core::MAX_TOTP_DIGITS) config.digits = static_cast<std::uint8_t>(*digits);
      } else if (key == "period") {
        const auto period = parse_decimal(value.view(), std::numeric_limits<std::uint32_t>::max());
        if (period && *period != 0) config.period = static_cast<std::uint32_t>(*period);
      }
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }

  // Reached when no secret parameter was found; a blank one has already failed as EmptySecret.
  if (!have_secret) return tl::unexpected(invalid_uri("Missing required 'secret' query parameter"));
  // The issuer parameter wins over the one in the label. A blank parameter was never stored, so
  // the label still counts then.
  config.issuer = query_issuer ? std::move(query_issuer) : std::move(label_issuer);
  return config;
}

bool is_otpauth_uri(std::string_view trimmed) noexcept { return trimmed.starts_with(OTPAUTH_SCHEME); }

core::Result<core::TotpConfig> parse_totp_input(std::string_view text) {
  const std::string_view trimmed = core::trim_whitespace(text);
  if (is_otpauth_uri(trimmed)) {
    auto parsed = parse_otpauth_uri(trimmed);
    if (!parsed) return tl::unexpected(core::totp_error_to_app_error(parsed.error()));
    return std::move(*parsed);
  }
  const auto decoded = core::base32_decode(trimmed);
  if (!decoded) return tl::unexpected(core::totp_secret_error(decoded.error()));
  core::TotpConfig config;
  config.secret = core::unicode_uppercase_secret(trimmed);
  return config;
}

}  // namespace vault::tools
