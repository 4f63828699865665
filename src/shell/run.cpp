/*
 * Starts the program and runs it to its exit status. Core dumps are turned off first, then the
 * application context is built on a thread with a larger stack, and the desktop, the task pools
 * and the command handle are made from it as statics. The desktop's loop then calls back into
 * setup, exit handling, second-instance handling and the commands. Failures before the loop print
 * one line to stderr and end the process at once.
 */
#include "shell/run.hpp"

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

#include "commands/dispatcher.hpp"
#include "commands/task_pools.hpp"
#include "config/app_configuration.hpp"
#include "config/content_security_policy.hpp"
#include "config/embedded_assets.hpp"
#include "config/page_permissions.hpp"
#include "core/atomic_file.hpp"
#include "core/clock.hpp"
#include "core/vault_store.hpp"
#include "platform/app_data_dir.hpp"
#include "shell/exit_handler.hpp"
#include "shell/ticker.hpp"

namespace vault::shell {
namespace {

// Ends the process without running destructors or exit handlers, which is why stderr is flushed by
// hand.
[[noreturn]] void fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);
}

// Lives on the stack of the thread that waits for the job. `build` is borrowed and `result` stays
// empty until the job has run.
struct ContextJob {
  const std::function<core::Result<config::AppContext>()>* build;
  std::optional<core::Result<config::AppContext>> result;
};

// Thread entry point. An exception leaving it would terminate the process, so each is turned into
// an Io failure in the job.
void* run_context_job(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->result = (*job->build)();
  } catch (const std::exception& e) {
    job->result = core::fail(core::ErrorCode::Io, e.what());
  } catch (...) {
    job->result = core::fail(core::ErrorCode::Io, "unknown failure");
  }
  return nullptr;
}

// The three callbacks made here keep pointers into `context`, so it must outlive the desktop that
// receives them; `run` holds it in a static for that.
platform::DesktopOptions desktop_options(const config::AppContext& context) {
  // Needs at least one window: `front` on an empty list is undefined behaviour, so `run` checks
  // for that before calling.
  const config::WindowSettings& window = context.config.windows.front();
  platform::DesktopOptions options;
  options.identifier = context.config.identifier;
  options.window = platform::WindowOptions{window.label,
                                           window.title,
                                           window.page,
                                           static_cast<int>(window.inner_size.width),
                                           static_cast<int>(window.inner_size.height),
                                           static_cast<int>(window.min_inner_size.width),
                                           static_cast<int>(window.min_inner_size.height),
                                           std::nullopt};
  if (context.default_window_icon) {
    const config::RgbaImage& icon = *context.default_window_icon;
    options.window.icon = platform::WindowIcon{static_cast<int>(icon.width), static_cast<int>(icon.height), icon.rgba};
  }
  const config::AssetSet* assets = &context.assets;
  options.assets = [assets](std::string_view path) -> std::optional<platform::WebAsset> {
    auto served = config::serve_asset(*assets, path);
    if (!served) return std::nullopt;
    return platform::WebAsset{std::move(served->bytes), std::string(served->content_type)};
  };
  // A path with no asset still gets a policy, the general one, rather than none.
  options.page_policy = [assets](std::string_view path) {
    const config::EmbeddedAsset* page = config::find_asset(*assets, path);
    return page != nullptr ? config::page_content_security_policy(*assets, *page) : config::content_security_policy();
  };
  const config::PagePermissions* permissions = &context.permissions;
  options.page_gate = [permissions](std::string_view label, bool embedded, std::string_view operation) {
    return config::page_may_call(*permissions, label, embedded, operation);
  };
  return options;
}

}  // namespace

// Two layers of failure: nullopt means the thread could not be started, while an inner error means
// the build itself failed.
std::optional<core::Result<config::AppContext>> build_context_on_big_stack(
    const std::function<core::Result<config::AppContext>()>& build) {
  ContextJob job{&build, std::nullopt};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return std::nullopt;
  pthread_t thread;
  // The && stops at the first failure, so no thread is created when the stack size is refused.
  const bool started = pthread_attr_setstacksize(&attributes, CONTEXT_THREAD_STACK_BYTES) == 0 &&
                       pthread_create(&thread, &attributes, run_context_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return std::nullopt;
  pthread_setname_np(thread, "app-context");
  // The join keeps `job` alive for as long as the thread uses it, and makes the result visible
  // here before it is read.
  pthread_join(thread, nullptr);
  if (!job.result) return core::Result<config::AppContext>(core::fail(core::ErrorCode::Io, "no result"));
  return std::move(job.result);
}

// The two failures exit differently: a thread that cannot start gives EXIT_FAILURE, a failed build
// CONTEXT_FAILURE_EXIT_STATUS.
config::AppContext build_context_or_exit(const std::function<core::Result<config::AppContext>()>& build) {
  auto built = build_context_on_big_stack(build);
  if (!built) fatal("unable to create thread with 8MiB stack");
  if (!built->has_value()) {
    std::fprintf(stderr, "error while creating the application context: %s\n", built->error().message.c_str());
    std::fflush(stderr);
    std::_Exit(CONTEXT_FAILURE_EXIT_STATUS);
  }
  return std::move(**built);
}

void setup_app(commands::AppHandle& app) {
  auto data_dir = platform::app_data_dir(config::IDENTIFIER);
  if (!data_dir) fatal(data_dir.error().message);
  // The folder itself is not created here: the first write of the vault file does that.
  // Before anything else reads it: a save cut short by a crash leaves a whole old vault
  // behind under a temporary name, openable with the password of its day.
  (void)core::remove_leftover_temp_files(*data_dir);
  const std::filesystem::path parent = data_dir->parent_path();
  // Legacy folders are looked for beside the data folder: with /a/b/new as the data folder, a
  // legacy name `old` becomes /a/b/old. A bare relative name has an empty parent and the root is
  // its own parent, so both skip the migration.
  if (!parent.empty() && parent != *data_dir) {
    std::vector<std::filesystem::path> legacy;
    for (std::string_view name : LEGACY_FOLDERS) legacy.push_back(parent / std::string(name));
    (void)core::migrate_legacy_vault(std::filesystem::path(*data_dir), legacy);
  }
  // Registered after the file clean-up and migration, and before the ticker thread receives `app`,
  // so the state can be looked up from that thread's first moment.
  app.manage_state(std::make_shared<commands::AppState>(*data_dir, std::make_shared<core::SystemClock>()));
  try {
    start_ticker_thread(app);
  } catch (const std::exception& e) {
    fatal(std::string("failed to start the ticker thread: ") + e.what());
  }
}

void on_second_instance(platform::DesktopApp& app, const std::vector<std::string>&, std::string_view) {
  (void)app.focus_window(config::MAIN_WINDOW_LABEL);
}

// Both steps are tried even when the first fails; the result is true only when both worked.
bool disable_core_dumps() {
  const rlimit no_core{0, 0};
  // Soft and hard limit both become 0, so an unprivileged process cannot raise them again.
  const bool limited = ::setrlimit(RLIMIT_CORE, &no_core) == 0;
  // Linux does not apply the size limit to dumps piped to a handler program; clearing the dumpable
  // flag covers those too.
  const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  return limited && undumpable;
}

void run(int argc, char** argv) {
  // First of all: nothing of the vault is in memory yet.
  (void)disable_core_dumps();
  const std::function<core::Result<config::AppContext>()> build = [] {
    return config::build_app_context(config::embedded_asset_set());
  };
  // Everything below lives until the process ends; the pools' workers may still run when the
  // loop returns, so nothing is torn down behind them.
  static const config::AppContext context = build_context_or_exit(build);
  // Must come before `desktop_options`, which reads the first window unchecked.
  if (context.config.windows.empty()) fatal("the configuration has no window");
  static const std::unique_ptr<platform::DesktopApp> desktop = platform::make_desktop_app(desktop_options(context));
  static commands::TaskPools pools;
  static commands::AppHandle handle(
      commands::AppServices{desktop->events(), desktop->clipboard(), desktop->file_dialogs(), pools});

  // The lambdas capture nothing: they reach `handle` and `desktop` as statics, so no callback can
  // hold a dangling reference to a local of this function.
  platform::DesktopCallbacks callbacks;
  callbacks.setup = [] { setup_app(handle); };
  callbacks.run_event = [](platform::RunEvent event) { handle_run_event(handle, event); };
  callbacks.second_instance = [](std::vector<std::string> args, std::string working_dir) {
    on_second_instance(*desktop, args, working_dir);
  };
  callbacks.commands = commands::make_command_handler(handle, commands::ArgumentsForm::ObjectOnly);
  const int status = desktop->run(std::move(callbacks), argc, argv);
  // `_Exit` need not flush stdio buffers, so all open output streams are flushed first.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace vault::shell
