// totp_config.hpp — the TOTP setting of a login and its hash algorithm, with their stored
// JSON. Plain values; the secret wipes itself on release. Code generation is tools/totp.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json.hpp"
#include "core/limits.hpp"
#include "core/secret_string.hpp"

namespace vault::core {

enum class TotpAlgorithm : std::uint8_t { Sha1 = 0, Sha256 = 1, Sha512 = 2 };

// "SHA1", "SHA256", "SHA512": the only form in the vault.
[[nodiscard]] std::string_view totp_algorithm_stored_name(TotpAlgorithm algorithm) noexcept;
// The stored name exactly (case-sensitive); anything else is absent.
[[nodiscard]] std::optional<TotpAlgorithm> totp_algorithm_from_stored_name(std::string_view name) noexcept;
// "Sha1", "Sha256", "Sha512".
[[nodiscard]] std::string_view totp_algorithm_display_name(TotpAlgorithm algorithm) noexcept;

struct TotpConfig {
  SecretString secret;  // Base32 text as entered (trimmed, upper-cased); decoded only on use
  std::optional<SecretString> issuer;
  std::optional<SecretString> account;
  TotpAlgorithm algorithm = TotpAlgorithm::Sha1;
  std::uint8_t digits = DEFAULT_TOTP_DIGITS;
  std::uint32_t period = DEFAULT_TOTP_PERIOD_SECONDS;

  TotpConfig() = default;
  TotpConfig(const TotpConfig&) = default;
  TotpConfig(TotpConfig&&) noexcept = default;
  TotpConfig& operator=(const TotpConfig&) = default;
  TotpConfig& operator=(TotpConfig&&) noexcept = default;
  ~TotpConfig() { wipe(); }

  // Zeroes the texts, drops issuer and account, sets digits and period to 0.
  void wipe() noexcept;
};

// {"secret":..,"issuer":..,"account":..,"algorithm":..,"digits":..,"period":..}; issuer and
// account only when present.
void totp_config_to_json(const TotpConfig& config, JsonWriter& writer);
[[nodiscard]] JsonResult<TotpConfig> totp_config_from_json(const JsonValue& value);

}  // namespace vault::core
