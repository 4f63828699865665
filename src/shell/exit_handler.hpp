// exit_handler.hpp — what the shell does when the program exits: take the session out and wipe
// it, then clear the clipboard if it still holds the vault's copy, by the same step that ends
// a session on lock. Runs on the main thread; takes session, then (after releasing it)
// clipboard. Writes nothing to disk and sends no event.
#pragma once

#include "commands/app_handle.hpp"

namespace vault::shell {

enum class RunEvent {
  Ready,
  ExitRequested,  // the last window closed, or an exit was asked for
  Exit,           // the event loop is ending
  Other,
};

// Acts on the two exit events (the second finds nothing left to do); ignores the rest and
// never delays or cancels an exit. Does nothing before a state is registered.
void handle_run_event(commands::AppHandle& app, RunEvent event);

}  // namespace vault::shell
