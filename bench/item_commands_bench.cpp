// The item commands over a vault of 10,000 logins: save_item of one edited item beside a bare
// save_vault of the same payload (the difference is the working copy and the item's own
// steps), and list_items (summaries, sorting and the JSON reply).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/item_commands.hpp"
#include "commands/item_saving.hpp"
#include "commands/task_pools.hpp"
#include "core/item_input.hpp"
#include "core/json.hpp"
#include "core/session.hpp"
#include "core/vault_store.hpp"
#include "crypto/random.hpp"
#include "platform/fake/memory_clipboard.hpp"
#include "platform/fake/scripted_file_dialogs.hpp"

namespace {

using namespace vault;
namespace fs = std::filesystem;

constexpr std::size_t ITEMS = 10'000;

class NoEvents final : public core::EventSink {
 public:
  void emit_event(std::string_view, std::string_view) override {}
};

core::Payload logins(std::size_t count) {
  core::Payload payload;
  payload.items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    core::Password login;
    login.title = core::SecretString("Login number " + std::to_string((i * 7919) % count));
    login.username = core::SecretString("user" + std::to_string(i) + "@example.com");
    login.password = core::SecretString("Tr0ub4dor&3-" + std::to_string(i * 7919));
    login.url = core::SecretString("https://service" + std::to_string(i) + ".example.com/login");
    payload.items.push_back(core::Item{core::new_item_id(), 1'700'000'000'000, 1'700'000'000'000, std::move(login)});
  }
  payload.settings.auto_lock_min = 60;
  return payload;
}

// An unlocked vault of ITEMS logins in a temporary folder, and the services the commands need.
struct BenchVault {
  fs::path dir;
  NoEvents events;
  platform::fake::MemoryClipboard clipboard;
  platform::fake::ScriptedFileDialogs dialogs;
  commands::TaskPools pools{1, 1};
  commands::AppHandle app{commands::AppServices{events, clipboard, dialogs, pools}};
  std::shared_ptr<commands::AppState> state;
  std::string edited_id;

  BenchVault() {
    const char* base = std::getenv("VAULT_BENCH_DIR");
    std::string pattern = (base ? fs::path(base) : fs::temp_directory_path()) / "vault-items-bench-XXXXXX";
    dir = ::mkdtemp(pattern.data());
    state = std::make_shared<commands::AppState>(dir, std::make_shared<core::SystemClock>());
    core::Payload payload = logins(ITEMS);
    edited_id = core::format_item_id(payload.items[ITEMS / 2].id);
    core::VaultKey key;
    crypto::random_bytes(key.span());
    core::Salt salt{};
    crypto::random_bytes(salt);
    if (!core::save_vault(dir, payload, key, salt, core::DEFAULT_KDF_PARAMS)) std::abort();
    state->session.value.emplace(
        core::start_session(std::move(payload), std::move(key), salt, core::DEFAULT_KDF_PARAMS, state->clock));
  }
  ~BenchVault() {
    state.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  core::ItemInput edit(std::size_t round) const {
    auto document = core::parse_json(R"({"kind":"password","id":")" + edited_id + R"(","title":"Edited )" +
                                     std::to_string(round) + R"(","username":"someone","url":"https://x"})");
    return std::move(*core::item_input_from_json(*document));
  }
};

void BM_SaveVault(benchmark::State& bench) {
  BenchVault vault;
  core::Session& session = *vault.state->session.value;
  for (auto _ : bench) {
    auto saved = core::save_vault(vault.dir, session.payload, session.vault_key, session.salt, session.kdf);
    if (!saved) bench.SkipWithError(saved.error().message.c_str());
  }
}
BENCHMARK(BM_SaveVault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveItemOneEdit(benchmark::State& bench) {
  BenchVault vault;
  std::size_t round = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    core::ItemInput input = vault.edit(round++);
    bench.ResumeTiming();
    auto reply = commands::save_item(*vault.state, vault.app, std::move(input));
    if (!reply) bench.SkipWithError(reply.error().message.c_str());
  }
}
BENCHMARK(BM_SaveItemOneEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListItems(benchmark::State& bench) {
  BenchVault vault;
  for (auto _ : bench) {
    auto reply = commands::list_items(*vault.state, vault.app);
    if (!reply) bench.SkipWithError(reply.error().message.c_str());
    benchmark::DoNotOptimize(reply->size());
  }
}
BENCHMARK(BM_ListItems)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
