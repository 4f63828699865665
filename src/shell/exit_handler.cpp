#include "shell/exit_handler.hpp"

#include <mutex>

#include "commands/session_access.hpp"

namespace vault::shell {

void handle_run_event(commands::AppHandle& app, RunEvent /*either exit event*/) {
  std::shared_ptr<commands::AppState> state = app.lookup_app_state();
  if (!state) return;
  // The session goes first: a copy still under way holds the session lock until its value is
  // on the clipboard, so the clear that follows takes that value too.
  commands::end_session_now(*state, app, std::unique_lock(state->session.mutex), commands::OwnClipboardCopy::Clear);
}

}  // namespace vault::shell
