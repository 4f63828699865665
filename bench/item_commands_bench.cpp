// The item commands over a vault of 10,000 logins, each beside the steps it is made of, so that
// where the time goes can be read off one run:
//   save_item  = build the changed item + validate the payload + write its JSON + seal it
//                + the durable write (write, fsync, rename, folder fsync)
//   list_items = the items' order by title + the reply's JSON
// BM_BareDurableWrite writes the very bytes a save writes and nothing else: the floor that
// save_item is measured against (goal: within 3x), as save_item is for list_items (1.5x).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "commands/app_handle.hpp"
#include "commands/app_state.hpp"
#include "commands/item_commands.hpp"
#include "commands/item_saving.hpp"
#include "commands/task_pools.hpp"
#include "commands/vault_edit.hpp"
#include "core/item_input.hpp"
#include "core/item_views.hpp"
#include "core/json.hpp"
#include "core/payload.hpp"
#include "core/session.hpp"
#include "core/validation.hpp"
#include "core/vault_format.hpp"
#include "core/vault_store.hpp"
#include "crypto/aead.hpp"
#include "crypto/random.hpp"
#include "platform/fake/memory_clipboard.hpp"
#include "platform/fake/scripted_file_dialogs.hpp"

namespace {

using namespace vault;
namespace fs = std::filesystem;

constexpr std::size_t ITEMS = 10'000;

class NoEvents final : public core::EventSink {
 public:
  void emit_event(std::string_view, std::string_view) noexcept override {}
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

  core::Session& session() { return *state->session.value; }

  core::ItemInput edit(std::size_t round) const {
    auto document = core::parse_json(R"({"kind":"password","id":")" + edited_id + R"(","title":"Edited )" +
                                     std::to_string(round) + R"(","username":"someone","url":"https://x"})");
    return std::move(*core::item_input_from_json(*document));
  }

  // The bytes a save of the session writes.
  crypto::SecretBytes sealed() {
    auto bytes = core::seal_vault(session().payload, session().vault_key, session().salt, session().kdf);
    if (!bytes) std::abort();
    return std::move(*bytes);
  }
};

// ---- save_item and its steps -------------------------------------------------------------------

void BM_SaveItem(benchmark::State& bench) {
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
BENCHMARK(BM_SaveItem)->Unit(benchmark::kMillisecond)->UseRealTime();

// The session's payload sealed and written, as every change does once its item is in place.
void BM_SaveVault(benchmark::State& bench) {
  BenchVault vault;
  core::Session& session = vault.session();
  for (auto _ : bench) {
    auto saved = core::save_vault(vault.dir, session.payload, session.vault_key, session.salt, session.kdf);
    if (!saved) bench.SkipWithError(saved.error().message.c_str());
  }
}
BENCHMARK(BM_SaveVault)->Unit(benchmark::kMillisecond)->UseRealTime();

// Step 1: the edited item, merged from the input against the stored one and checked, and the
// summary that the reply carries.
void BM_SaveStepBuildItem(benchmark::State& bench) {
  BenchVault vault;
  const auto id = core::parse_item_id(vault.edited_id);
  std::size_t round = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    core::ItemInput input = vault.edit(round++);
    bench.ResumeTiming();
    const auto index = commands::find_item_index(vault.session().payload, *id);
    auto item = commands::build_item(std::move(input), &vault.session().payload.items[*index], 1'700'000'000'001);
    if (!item) bench.SkipWithError(item.error().message.c_str());
    benchmark::DoNotOptimize(core::item_summary(*item));
  }
}
BENCHMARK(BM_SaveStepBuildItem)->Unit(benchmark::kMicrosecond);

// Step 2: every item and the settings checked before anything is written.
void BM_SaveStepValidate(benchmark::State& bench) {
  BenchVault vault;
  for (auto _ : bench) benchmark::DoNotOptimize(core::validate_payload(vault.session().payload));
}
BENCHMARK(BM_SaveStepValidate)->Unit(benchmark::kMicrosecond);

// Step 3: the payload's JSON, into a wiping buffer sized as sealing sizes it.
void BM_SaveStepSerialise(benchmark::State& bench) {
  BenchVault vault;
  const core::Payload& payload = vault.session().payload;
  std::size_t bytes = 0;
  for (auto _ : bench) {
    core::JsonWriter writer(core::estimated_payload_json_bytes(payload));
    core::payload_to_json(payload, writer);
    bytes = writer.size();
    benchmark::DoNotOptimize(writer.view().data());
  }
  bench.SetLabel(std::to_string(bytes) + " bytes of JSON");
}
BENCHMARK(BM_SaveStepSerialise)->Unit(benchmark::kMicrosecond);

// Step 4: the whole of sealing (step 3 and the encryption into a fresh file image), and the
// encryption alone over a plaintext of the payload's size.
void BM_SaveStepSeal(benchmark::State& bench) {
  BenchVault vault;
  core::Session& session = vault.session();
  for (auto _ : bench) {
    auto sealed = core::seal_vault(session.payload, session.vault_key, session.salt, session.kdf);
    benchmark::DoNotOptimize(sealed->data());
  }
}
BENCHMARK(BM_SaveStepSeal)->Unit(benchmark::kMicrosecond);

void BM_SaveStepEncrypt(benchmark::State& bench) {
  BenchVault vault;
  const crypto::SecretBytes plain(vault.sealed().size() - core::VAULT_HEADER_BYTES - crypto::TAG_BYTES, 'x');
  crypto::SecretBytes out(plain.size() + crypto::TAG_BYTES);
  const core::Nonce nonce{};
  const std::uint8_t ad[core::VAULT_HEADER_BYTES] = {};
  for (auto _ : bench) {
    benchmark::DoNotOptimize(crypto::xchacha20poly1305_seal(out, plain, ad, nonce, vault.session().vault_key.span()));
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * plain.size()));
}
BENCHMARK(BM_SaveStepEncrypt)->Unit(benchmark::kMicrosecond);

// Step 5: the program's durable replace of vault.bin with the sealed bytes.
void BM_SaveStepDurableWrite(benchmark::State& bench) {
  BenchVault vault;
  const crypto::SecretBytes sealed = vault.sealed();
  for (auto _ : bench) {
    if (auto written = core::write_vault_atomic(vault.dir, sealed); !written) {
      bench.SkipWithError(written.error().message.c_str());
    }
  }
}
BENCHMARK(BM_SaveStepDurableWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: write + fsync + rename + folder fsync of the same bytes, nothing else.
void BM_BareDurableWrite(benchmark::State& bench) {
  BenchVault vault;
  const crypto::SecretBytes sealed = vault.sealed();
  const fs::path temp = vault.dir / ".tmpbench";
  const fs::path target = vault.dir / "vault.bin";
  for (auto _ : bench) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (::write(fd, sealed.data(), sealed.size()) != static_cast<ssize_t>(sealed.size())) bench.SkipWithError("write");
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), target.c_str());
    const int dfd = ::open(vault.dir.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dfd);
    ::close(dfd);
  }
  bench.SetLabel(std::to_string(sealed.size()) + " bytes");
}
BENCHMARK(BM_BareDurableWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- list_items and its steps ------------------------------------------------------------------

void BM_ListItems(benchmark::State& bench) {
  BenchVault vault;
  std::size_t bytes = 0;
  for (auto _ : bench) {
    auto reply = commands::list_items(*vault.state, vault.app);
    if (!reply) bench.SkipWithError(reply.error().message.c_str());
    bytes = reply->size();
    benchmark::DoNotOptimize(reply->data());
  }
  bench.SetLabel(std::to_string(bytes) + " bytes of reply");
}
BENCHMARK(BM_ListItems)->Unit(benchmark::kMillisecond)->UseRealTime();

// Step 1: the items' places in the list, by title without regard to case.
void BM_ListStepSort(benchmark::State& bench) {
  BenchVault vault;
  for (auto _ : bench) benchmark::DoNotOptimize(commands::list_order(vault.session().payload.items).data());
}
BENCHMARK(BM_ListStepSort)->Unit(benchmark::kMicrosecond);

// Step 2: the reply, every item's summary written in that order.
void BM_ListStepReply(benchmark::State& bench) {
  BenchVault vault;
  const auto& items = vault.session().payload.items;
  const auto order = commands::list_order(items);
  for (auto _ : bench) benchmark::DoNotOptimize(commands::encode_item_list(items, order).data());
}
BENCHMARK(BM_ListStepReply)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
