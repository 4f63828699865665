// NOT BUILT YET: every body below is a placeholder that answers "not available".
#include "commands/backup_commands.hpp"

#include "commands/pending_body.hpp"

namespace vault::commands {

core::Result<JsonReply> export_backup(AppState&, AppHandle&) { return body_not_built(); }
core::Result<JsonReply> choose_backup(AppState&, AppHandle&) { return body_not_built(); }
core::Result<JsonReply> import_backup(AppState&, AppHandle&, const core::SecretString&) { return body_not_built(); }

}  // namespace vault::commands
