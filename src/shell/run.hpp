// run.hpp — the frame of the process: start-up (`run`), the setup step once the window exists
// (`setup_app`) and the hand-over from a later launch (`on_second_instance`). The exit side
// is handle_run_event (exit_handler.hpp). Main thread, except the configuration thread that
// `run` starts and joins. Holds no vault logic of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app_handle.hpp"
#include "config/app_context.hpp"
#include "core/app_error.hpp"
#include "platform/desktop_shell.hpp"

namespace vault::shell {

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8 * 1024 * 1024;
inline constexpr int CONTEXT_FAILURE_EXIT_STATUS = 101;
inline constexpr std::string_view LEGACY_FOLDERS[] = {"rud.iduvu.varodar", "vault", "Vault"};

// Builds the context on a thread of its own with an 8 MiB stack and waits for it. An empty
// optional only when that thread cannot be started.
[[nodiscard]] std::optional<core::Result<config::AppContext>> build_context_on_big_stack(
    const std::function<core::Result<config::AppContext>()>& build);

// The context as `run` needs it, or the end of the program: a one-line notice on stderr and
// exit status 101 when the construction fails; a fatal stop when its thread cannot start.
[[nodiscard]] config::AppContext build_context_or_exit(const std::function<core::Result<config::AppContext>()>& build);

// Resolves the data folder (fatal "Failed to get app data directory" when it cannot), removes
// the temporary files of interrupted saves from it, migrates a legacy vault, registers the
// AppState and starts the ticker thread.
void setup_app(commands::AppHandle& app);

// Gives the window "main" the focus; the arguments and the folder are ignored.
void on_second_instance(platform::DesktopApp& app, const std::vector<std::string>& args, std::string_view working_dir);

// Keeps the memory of an unlocked vault out of core files and away from other processes of
// the same user (ptrace, /proc/PID/mem): a core size limit of 0 and a process that is not
// dumpable. True when both took effect; the program runs on either way.
bool disable_core_dumps();

// The process: never returns. `argc`/`argv` only reach the single-instance hand-over.
[[noreturn]] void run(int argc, char** argv);

}  // namespace vault::shell
