// NOT BUILT YET: the body below is a placeholder that answers "not available".
#include "commands/item_saving.hpp"

#include "commands/pending_body.hpp"

namespace vault::commands {

core::Result<JsonReply> save_item(AppState&, AppHandle&, core::ItemInput) { return body_not_built(); }

}  // namespace vault::commands
