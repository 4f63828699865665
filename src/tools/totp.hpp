// totp.hpp — one-time codes of a stored TOTP setting (RFC 6238 over the HOTP of RFC 4226)
// and their JSON reply. Pure functions of their arguments and the wall clock; thread-safe.
// Reading a setting from user input is otpauth_uri.hpp's job.
#pragma once

#include <chrono>
#include <cstdint>

#include "core/secret_string.hpp"
#include "core/totp_config.hpp"
#include "core/totp_secret.hpp"

namespace vault::tools {


struct TotpCode {
  core::SecretString code;  // exactly as many decimal digits as the effective digit count
  std::uint32_t remaining_seconds = 0;  // 1 to period
  std::uint32_t period = 0;  // the effective period (30 when the setting says 0)
};

// The code at `unix_seconds`; fails only when the stored secret does not decode.
[[nodiscard]] core::TotpResult<TotpCode> generate_code(const core::TotpConfig& config, std::uint64_t unix_seconds);

// Whole seconds since the Unix epoch of `instant`, or ClockBackwards when it lies before.
[[nodiscard]] core::TotpResult<std::uint64_t> unix_seconds_of(std::chrono::system_clock::time_point instant);

// {"code":"...","remaining_seconds":n,"period":n}
[[nodiscard]] core::SecretString encode_totp_code(TotpCode code);

}  // namespace vault::tools
