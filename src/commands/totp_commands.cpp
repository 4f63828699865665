// NOT BUILT YET: every body below is a placeholder that answers "not available".
#include "commands/totp_commands.hpp"

#include "commands/pending_body.hpp"

namespace vault::commands {

core::Result<JsonReply> set_totp(AppState&, AppHandle&, const core::SecretString&, const core::SecretString&) {
  return body_not_built();
}
core::Result<JsonReply> remove_totp(AppState&, AppHandle&, const core::SecretString&) { return body_not_built(); }
core::Result<JsonReply> generate_totp_code(AppState&, AppHandle&, const core::SecretString&) {
  return body_not_built();
}
core::Result<JsonReply> parse_totp_uri(const core::SecretString&) { return body_not_built(); }

}  // namespace vault::commands
