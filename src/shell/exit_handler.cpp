#include "shell/exit_handler.hpp"

#include <mutex>

#include "core/session.hpp"
#include "commands/clipboard_state.hpp"

namespace vault::shell {

void handle_run_event(commands::AppHandle& app, RunEvent event) {
  if (event != RunEvent::ExitRequested && event != RunEvent::Exit) return;
  std::shared_ptr<commands::AppState> state = app.lookup_app_state();
  if (!state) return;
  commands::clear_clipboard_now(state->clipboard, app.clipboard());
  std::lock_guard lock(state->session.mutex);
  core::wipe_session_slot(state->session.value);
}

}  // namespace vault::shell
