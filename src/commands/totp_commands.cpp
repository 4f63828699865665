/*
 * Sets, removes and evaluates the TOTP setting of a login, and describes an otpauth URI or bare
 * secret without touching a session. The commands that take an id open the session first and parse
 * the id second, so a locked vault is reported before a malformed id. Setting and removing both
 * end in replace_totp, which edits a copy of the item and passes it to commit_item for saving.
 * Their session object lives until the command returns, so lookup, change and save happen in one
 * hold of the lock.
 */
#include "commands/totp_commands.hpp"

#include <mutex>
#include <string>
#include <utility>
#include <variant>

#include "commands/session_access.hpp"
#include "commands/vault_edit.hpp"
#include "core/item_id.hpp"
#include "core/item_views.hpp"
#include "core/json.hpp"
#include "core/totp_secret.hpp"
#include "core/unicode.hpp"
#include "core/validation.hpp"
#include "tools/otpauth_uri.hpp"
#include "tools/totp.hpp"

namespace vault::commands {

namespace {

using core::invalid;

// The login with `id` in `payload` and its place, or the commands' lookup errors.
core::Result<std::size_t> find_login(const core::Payload& payload, const core::ItemId& id) {
  const auto index = find_item_index(payload, id);
  if (!index) return item_not_found();
  // Testing the variant here lets callers use std::get<core::Password> on the returned place
  // without it throwing. The place is good only while the item list is unchanged, so it must be
  // used within the same hold of the session lock.
  if (!std::holds_alternative<core::Password>(payload.items[*index].data)) {
    return invalid("Only password items support TOTP.");
  }
  return *index;
}

// set_totp and remove_totp: the login with its new setting (none to remove it) saved, then put
// in the session; the deadlines stay where they are. Session lock held.
core::Result<JsonReply> replace_totp(AppState& state, core::Session& live, const core::ItemId& id,
                                     std::optional<core::TotpConfig> totp) {
  auto now = wall_clock_ms(state);
  if (!now) return tl::unexpected(std::move(now.error()));
  auto index = find_login(live.payload, id);
  if (!index) return tl::unexpected(std::move(index.error()));

  // The edit is made on a copy, so a failed validation leaves the stored item as it was.
  core::Item changed = live.payload.items[*index];
  // An empty `totp` clears the setting. Removing one that was not there is no error: the item
  // still gets a new `updated` time and is saved.
  std::get<core::Password>(changed.data).totp = std::move(totp);
  changed.updated = *now;
  if (auto valid = core::validate_item(changed); !valid) return tl::unexpected(std::move(valid.error()));
  // The reply is encoded before the commit because `changed` is moved away there, and because an
  // exception while encoding then leaves both the file and the session unchanged.
  core::JsonWriter writer;
  core::item_detail_to_json(changed, writer);
  JsonReply detail = json_reply(writer);

  auto committed = commit_item(state, live, *index, std::move(changed));
  if (!committed) return tl::unexpected(std::move(committed.error()));
  return detail;
}

}  // namespace

JsonReply encode_totp_uri_info(const TotpUriInfo& info) {
  core::JsonWriter writer;
  writer.start_object();
  writer.key("issuer");
  if (info.issuer) writer.string(info.issuer->view()); else writer.null();
  writer.key("account");
  if (info.account) writer.string(info.account->view()); else writer.null();
  writer.member("algorithm", info.algorithm);
  writer.member_uint("digits", info.digits);
  writer.member_uint("period", info.period);
  writer.member_bool("valid", true);
  writer.end_object();
  return json_reply(writer);
}

core::Result<JsonReply> set_totp(AppState& state, AppHandle& app, const core::SecretString& id,
                                 const core::SecretString& uri_or_secret) {
  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  auto parsed = core::parse_item_id(id.view());
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  // The input is read before the item is looked up.
  auto config = tools::parse_totp_input(uri_or_secret.view());
  if (!config) return tl::unexpected(std::move(config.error()));
  return replace_totp(state, **session, *parsed, std::move(*config));
}

core::Result<JsonReply> remove_totp(AppState& state, AppHandle& app, const core::SecretString& id) {
  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  auto parsed = core::parse_item_id(id.view());
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  return replace_totp(state, **session, *parsed, std::nullopt);
}

core::Result<JsonReply> generate_totp_code(AppState& state, AppHandle& app, const core::SecretString& id) {
  auto session = require_unlocked(state, app);
  if (!session) return tl::unexpected(std::move(session.error()));
  auto parsed = core::parse_item_id(id.view());
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  auto index = find_login((*session)->payload, *parsed);
  if (!index) return tl::unexpected(std::move(index.error()));
  // A reference into the session, not a copy: it stays good because `session` holds the lock until
  // this function returns.
  const auto& login = std::get<core::Password>((*session)->payload.items[*index].data);
  if (!login.totp) return invalid("Item does not have TOTP configured.");
  // The state's wall clock (the system's, or the headless host's manual one).
  auto seconds = tools::unix_seconds_of(state.system_time->wall_now());
  // The TOTP tools report an error type of their own, so it is mapped to an AppError here instead
  // of being moved on as the errors above are.
  if (!seconds) return tl::unexpected(core::totp_error_to_app_error(seconds.error()));
  auto code = tools::generate_code(*login.totp, *seconds);
  if (!code) return tl::unexpected(core::totp_error_to_app_error(code.error()));
  return tools::encode_totp_code(std::move(*code));
}

core::Result<JsonReply> parse_totp_uri(const core::SecretString& uri) {
  // `text` is a view into `uri`, trimmed once for both forms of input.
  const std::string_view text = core::trim_whitespace(uri.view());
  // Input recognised as an otpauth URI has to parse as one; a failure is answered at once and the
  // text is not tried as a bare secret.
  if (tools::is_otpauth_uri(text)) {
    auto config = tools::parse_otpauth_uri(text);
    if (!config) return tl::unexpected(core::totp_error_to_app_error(config.error()));
    // The parsed secret wipes itself with `config`; it is never sent back.
    return encode_totp_uri_info(TotpUriInfo{std::move(config->issuer), std::move(config->account),
                                            core::totp_algorithm_display_name(config->algorithm), config->digits,
                                            config->period});
  }
  // Decoded only to find out whether the text is valid base32; the bytes are not used. A bare
  // secret names no issuer, account or parameters, so the reply gives null for the first two and
  // the defaults for the rest.
  auto decoded = core::base32_decode(text);
  if (!decoded) return invalid("Invalid secret: " + core::totp_error_text(decoded.error()));
  return encode_totp_uri_info(TotpUriInfo{std::nullopt, std::nullopt,
                                          core::totp_algorithm_stored_name(core::TotpAlgorithm::Sha1),
                                          core::DEFAULT_TOTP_DIGITS, core::DEFAULT_TOTP_PERIOD_SECONDS});
}

}  // namespace vault::commands
