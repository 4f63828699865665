// app_fixture.hpp — a whole back end for tests: real vault files in a temporary folder, real
// crypto at cheap costs, a manual clock (for the sessions and the other readings alike), an
// in-memory clipboard, scripted dialogs, recorded events, a file system that fails on demand,
// and the real pools and dispatcher.
#pragma once

#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/task_pools.hpp"
#include "core/vault_store.hpp"
#include "platform/fake/memory_clipboard.hpp"
#include "platform/fake/scripted_file_dialogs.hpp"
#include "support/cheap_kdf.hpp"
#include "support/faulty_file_system.hpp"
#include "support/manual_clock.hpp"
#include "support/recording_event_sink.hpp"
#include "support/temp_dir.hpp"

namespace vault::test {

inline constexpr std::string_view PASSWORD = "correct horse battery";
inline constexpr std::string_view OTHER_PASSWORD = "another long password";

// The arguments of change_password.
inline std::string change_args(std::string_view current, std::string_view next) {
  // The passwords are inserted without JSON escaping, so they must not contain quotes, backslashes
  // or control characters.
  return "{\"current\":\"" + std::string(current) + "\",\"next\":\"" + std::string(next) + "\"}";
}

// The outcome of one command. Comparing whole replies checks the success flag and the exact JSON
// text together.
struct Reply {
  bool ok = false;
  std::string json;
  friend bool operator==(const Reply&, const Reply&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show replies in failed
// comparisons.
inline void PrintTo(const Reply& reply, std::ostream* os) { *os << (reply.ok ? "ok " : "err ") << reply.json; }

class AppFixture {
 public:
  // Pass register_state as false to build the state without making it known to the app.
  // blocking_threads is the number a BlockingGate has to occupy.
  explicit AppFixture(core::KdfParams costs = CHEAP_KDF, std::size_t blocking_threads = 2, bool register_state = true)
      : clock(std::make_shared<ManualClock>()),
        pools(std::make_unique<commands::TaskPools>(4, blocking_threads)),
        app(commands::AppServices{events, clipboard, dialogs, *pools}) {
    commands::AppStateOptions options;
    options.new_key_costs = costs;
    // The state gets a pointer to the fixture's own file system, so a fault that a test requests
    // on `files` reaches the vault's file operations.
    options.files = &files;
    state = std::make_shared<commands::AppState>(dir.path() / "data", clock, options);
    if (register_state) app.manage_state(state);
    handler = commands::make_command_handler(app);
  }
  // Runs before the members are destroyed, so that jobs still in the pools finish while the state,
  // clock and sinks they may use exist.
  ~AppFixture() { pools->join(); }

  std::future<Reply> send(std::string command, std::string args = "{}") {
    // Shared because a promise cannot be copied while the callback may be. It also lives on until
    // the reply, even if the caller drops the future. A second reply would make set_value throw.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    handler(std::move(command), core::SecretString(args),
            [promise](bool ok, core::SecretString json) { promise->set_value(Reply{ok, std::string(json.view())}); });
    return future;
  }

  static Reply wait(std::future<Reply>& future) {
    // Turns a hang into a test failure. The failure is not fatal, so the caller goes on with a
    // reply that is not valid JSON.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "no reply within 30 s";
      return Reply{false, "<no reply>"};
    }
    return future.get();
  }

  // Blocks until the reply is there. A test that must act while the command is still running needs
  // send and wait instead.
  Reply call(std::string command, std::string args = "{}") {
    auto future = send(std::move(command), std::move(args));
    return wait(future);
  }

  static std::string password_args(std::string_view password) {
    return "{\"password\":\"" + std::string(password) + "\"}";
  }

  void create_vault(std::string_view password = PASSWORD) {
    // The extra parentheses keep the macro from splitting the braces at their comma. A failed
    // ASSERT leaves only this function, not the calling test.
    ASSERT_EQ(call("create_vault", password_args(password)), (Reply{true, "null"}));
  }

  [[nodiscard]] std::size_t locked_events() const {
    std::size_t count = 0;
    for (const auto& event : events.events()) {
      if (event == RecordedEvent{"vault://locked", "null"}) ++count;
    }
    return count;
  }

  [[nodiscard]] bool has_session() {
    // Commands run on pool threads, so the session is read under its mutex.
    std::lock_guard lock(state->session.mutex);
    return state->session.value.has_value();
  }

  [[nodiscard]] crypto::SecretBytes vault_bytes() const {
    auto bytes = core::read_vault_file(state->data_dir);
    // A file that cannot be read gives empty bytes and no test failure, so comparing two results
    // does not prove that a vault exists.
    return bytes ? *bytes : crypto::SecretBytes{};
  }

  [[nodiscard]] core::VaultHeader vault_header() const {
    auto header = core::parse_vault_header(vault_bytes());
    EXPECT_TRUE(header);
    return header ? *header : core::VaultHeader{};
  }

  // Keeps the blocking pool's threads busy so that a command's derivation waits in the queue
  // until release(); `queued(n)` waits until n derivations are waiting behind the blockers.
  class BlockingGate {
   public:
    // Returns once all the blockers are running. threads must not exceed the size of the blocking
    // pool, or the surplus blockers would stay queued and the latch would never open.
    BlockingGate(AppFixture& fixture, std::size_t threads) : fixture_(fixture), started_(static_cast<std::ptrdiff_t>(threads)) {
      // Read before the blockers post their jobs. With 3 jobs posted earlier and 2 threads, base_
      // is 5, and queued(1) waits for the sixth job.
      base_ = fixture.pools->blocking_jobs_posted() + threads;
      for (std::size_t i = 0; i < threads; ++i) {
        // Each blocker calls from its own thread, so a waiting job does not hold up the
        // constructor.
        blockers_.emplace_back([this] {
          (void)fixture_.pools->run_blocking([this]() -> core::Result<int> {
            started_.count_down();
            release_future_.wait();
            return 0;
          });
        });
      }
      started_.wait();
    }
    // Also frees the pool when a test returns early. The gate must be destroyed before the
    // fixture, whose pools it uses.
    ~BlockingGate() { release(); }
    void queued(std::size_t jobs) {
      while (fixture_.pools->blocking_jobs_posted() < base_ + jobs) std::this_thread::yield();
    }
    void release() {
      // May be called again, as the destructor does after an explicit release; setting the promise
      // twice would throw.
      if (!released_) {
        released_ = true;
        release_promise_.set_value();
      }
      for (auto& blocker : blockers_) {
        if (blocker.joinable()) blocker.join();
      }
    }

   private:
    AppFixture& fixture_;
    std::latch started_;
    std::size_t base_ = 0;
    std::promise<void> release_promise_;
    // Made from release_promise_, so it must be declared after it. Shared, because several
    // blockers wait on it.
    std::shared_future<void> release_future_ = release_promise_.get_future().share();
    bool released_ = false;
    std::vector<std::thread> blockers_;
  };

  // Declaration order matters from here on: app is built from events, clipboard, dialogs and
  // pools, so these come first and are destroyed after it.
  TempDir dir;
  FaultyFileSystem files;  // the real file system until a test asks for a fault
  std::shared_ptr<ManualClock> clock;
  RecordingEventSink events;
  platform::fake::MemoryClipboard clipboard;
  platform::fake::ScriptedFileDialogs dialogs;
  std::unique_ptr<commands::TaskPools> pools;
  commands::AppHandle app;
  std::shared_ptr<commands::AppState> state;
  platform::CommandHandler handler;
};

}  // namespace vault::test
