// NOT BUILT YET: every body below is a placeholder that answers "not available".
#include "commands/tool_commands.hpp"

#include "commands/pending_body.hpp"

namespace vault::commands {

core::Result<JsonReply> generate_password(const tools::GeneratorConfig&) { return body_not_built(); }
core::Result<JsonReply> audit_vault(AppState&, AppHandle&) { return body_not_built(); }
core::Result<JsonReply> get_settings(AppState&, AppHandle&) { return body_not_built(); }
core::Result<JsonReply> set_settings(AppState&, AppHandle&, const core::Settings&) { return body_not_built(); }

}  // namespace vault::commands
