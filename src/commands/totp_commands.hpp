// totp_commands.hpp — the TOTP setting of a login (set, remove), its current code, and reading
// an otpauth URI or bare secret without a vault. Run on worker tasks; the first three hold the
// session lock for their whole body and never move the idle deadlines.
#pragma once

#include <cstdint>
#include <optional>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/command_reply.hpp"
#include "core/app_error.hpp"
#include "core/secret_string.hpp"
#include "core/totp_config.hpp"

namespace vault::commands {

// What parse_totp_uri tells about a setting. The reply's "valid" is always true: an input that
// does not parse is a failure, not a reply.
struct TotpUriInfo {
  std::optional<core::SecretString> issuer;
  std::optional<core::SecretString> account;
  std::string_view algorithm;
  std::uint8_t digits = 0;
  std::uint32_t period = 0;
};

// {"issuer":..|null,"account":..|null,"algorithm":"..","digits":n,"period":n,"valid":true}
[[nodiscard]] JsonReply encode_totp_uri_info(const TotpUriInfo& info);

[[nodiscard]] core::Result<JsonReply> set_totp(AppState& state, AppHandle& app, const core::SecretString& id,
                                               const core::SecretString& uri_or_secret);
[[nodiscard]] core::Result<JsonReply> remove_totp(AppState& state, AppHandle& app, const core::SecretString& id);
[[nodiscard]] core::Result<JsonReply> generate_totp_code(AppState& state, AppHandle& app,
                                                         const core::SecretString& id);
[[nodiscard]] core::Result<JsonReply> parse_totp_uri(const core::SecretString& uri);

}  // namespace vault::commands
