// NOT BUILT YET: every body below is a placeholder that answers "not available".
#include "commands/item_commands.hpp"

#include "commands/pending_body.hpp"

namespace vault::commands {

core::Result<JsonReply> list_items(AppState&, AppHandle&) { return body_not_built(); }
core::Result<JsonReply> get_item(AppState&, AppHandle&, const core::SecretString&) { return body_not_built(); }
core::Result<JsonReply> list_templates() { return body_not_built(); }
core::Result<JsonReply> reveal_field(AppState&, AppHandle&, const core::SecretString&, const core::SecretString&) {
  return body_not_built();
}
core::Result<JsonReply> delete_item(AppState&, AppHandle&, const core::SecretString&) { return body_not_built(); }
core::Result<JsonReply> copy_field(AppState&, AppHandle&, const core::SecretString&, const core::SecretString&) {
  return body_not_built();
}

}  // namespace vault::commands
