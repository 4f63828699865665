// exit_handler.hpp — what the shell does when the program exits: clear the clipboard if it
// still holds the vault's copy, then take the session out and wipe it. Runs on the main
// thread; takes clipboard, then (after releasing it) session. Writes nothing to disk.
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
