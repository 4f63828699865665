// exit_handler.hpp — what the shell does when the program exits: take the session out and wipe
// it, then clear the clipboard if it still holds the vault's copy, by the same step that ends
// a session on lock. Runs on the main thread; takes session, then (after releasing it)
// clipboard. Writes nothing to disk and sends no event.
#pragma once

#include "commands/app_handle.hpp"
#include "platform/desktop_shell.hpp"

namespace vault::shell {

// ExitRequested (the last window closed, or an exit was asked for) and Exit (the event loop
// is ending), as the window shell reports them.
using RunEvent = platform::RunEvent;

// Acts on both exit events (the second finds nothing left to do) and never delays or cancels
// an exit. Does nothing before a state is registered.
void handle_run_event(commands::AppHandle& app, RunEvent event);

}  // namespace vault::shell
