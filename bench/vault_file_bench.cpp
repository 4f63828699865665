// The vault file's costs: key derivation (threaded against one thread), sealing and opening
// payloads of 100 to 10,000 logins, and a durable save against a bare durable write of the
// same bytes. The steps of save_item and list_items at 10,000 are item_commands_bench's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/payload.hpp"
#include "core/validation.hpp"
#include "core/vault_format.hpp"
#include "core/vault_store.hpp"
#include "crypto/aead.hpp"
#include "crypto/random.hpp"

namespace {

using namespace vault;
namespace fs = std::filesystem;

// Sealing takes this beside a ready key, and the keys here are random bytes, so no password is
// stretched in any benchmark that uses it. Only BM_DeriveKeyDefaultCosts pays for derivation, with
// the program's default costs.
constexpr core::KdfParams CHEAP_KDF{8192, 1, 1};

core::Payload logins(std::size_t count) {
  core::Payload payload;
  payload.items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    core::Password login;
    login.title = core::SecretString("Login number " + std::to_string(i));
    login.username = core::SecretString("user" + std::to_string(i) + "@example.com");
    login.password = core::SecretString("Tr0ub4dor&3-" + std::to_string(i * 7919));
    login.url = core::SecretString("https://service" + std::to_string(i) + ".example.com/login");
    payload.items.push_back(core::Item{core::new_item_id(), 1'700'000'000'000, 1'700'000'000'000, std::move(login)});
  }
  return payload;
}

core::VaultKey random_key() {
  core::VaultKey key;
  crypto::random_bytes(key.span());
  return key;
}

core::Salt random_salt() {
  core::Salt salt{};
  crypto::random_bytes(salt);
  return salt;
}

// Owns a fresh folder for one benchmark and deletes it with its contents at the end.
// VAULT_BENCH_DIR chooses the disk under test, which matters because fsync costs depend on it.
struct BenchDir {
  fs::path path;
  BenchDir() {
    const char* base = std::getenv("VAULT_BENCH_DIR");
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string. It creates just the last folder, so the base must already exist.
    std::string pattern = (base ? fs::path(base) : fs::temp_directory_path()) / "vault-bench-XXXXXX";
    path = ::mkdtemp(pattern.data());
  }
  ~BenchDir() { fs::remove_all(path); }
};

// Arg: 0 = one thread per lane (the program's default), 1 = a single thread.
void BM_DeriveKeyDefaultCosts(benchmark::State& state) {
  const core::SecretString password("correct horse battery staple");
  const core::Salt salt = random_salt();
  const auto threads = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    auto key = core::derive_key_on_threads(password, salt, core::DEFAULT_KDF_PARAMS, threads);
    if (!key) state.SkipWithError(key.error().message.c_str());
    benchmark::DoNotOptimize(key);
  }
  // The 4 is written out here, not read from DEFAULT_KDF_PARAMS, so changing those parameters does
  // not change the label.
  state.SetLabel(threads == 0 ? "threads=" + std::to_string(crypto::default_kdf_threads(4)) : "threads=1");
}
// Real time is needed to compare the two rows: CPU time of the calling thread would leave out work
// done on other threads.
BENCHMARK(BM_DeriveKeyDefaultCosts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SealVault(benchmark::State& state) {
  const core::Payload payload = logins(static_cast<std::size_t>(state.range(0)));
  const core::VaultKey key = random_key();
  const core::Salt salt = random_salt();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto sealed = core::seal_vault(payload, key, salt, CHEAP_KDF);
    bytes = sealed->size();
    benchmark::DoNotOptimize(sealed);
  }
  // The payload never changes between passes, so the last size stands for all of them. It counts
  // the whole sealed file, not just the JSON.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_SealVault)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_OpenVault(benchmark::State& state) {
  const core::VaultKey key = random_key();
  // Sealed once before the timing starts, with the same key that opens it below.
  const auto sealed = core::seal_vault(logins(static_cast<std::size_t>(state.range(0))), key, random_salt(), CHEAP_KDF);
  for (auto _ : state) {
    auto opened = core::open_vault(*sealed, key);
    if (!opened) state.SkipWithError(opened.error().message.c_str());
    benchmark::DoNotOptimize(opened);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sealed->size()));
}
BENCHMARK(BM_OpenVault)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The parts of a save, to see where its time goes.
void BM_SaveStepValidate(benchmark::State& state) {
  const core::Payload payload = logins(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(core::validate_payload(payload));
}
BENCHMARK(BM_SaveStepValidate)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SaveStepJson(benchmark::State& state) {
  const core::Payload payload = logins(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // A new writer for each pass, so setting up its buffer is part of the measured time.
    core::JsonWriter writer(1 << 20);
    core::payload_to_json(payload, writer);
    benchmark::DoNotOptimize(writer.size());
  }
}
BENCHMARK(BM_SaveStepJson)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SaveStepEncrypt(benchmark::State& state) {
  const auto plain = std::vector<std::uint8_t>(static_cast<std::size_t>(state.range(0)), 'x');
  // Sealing appends a tag, so the output needs TAG_BYTES more room than the plaintext.
  std::vector<std::uint8_t> out(plain.size() + crypto::TAG_BYTES);
  const core::VaultKey key = random_key();
  // One nonce serves every pass because the output is thrown away; data that is kept needs a new
  // nonce for each seal under the same key.
  core::Nonce nonce{};
  // As long as the vault header, which is what a real file passes as associated data.
  const std::uint8_t ad[59] = {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(crypto::xchacha20poly1305_seal(out, plain, ad, nonce, key.span()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
// The argument is plaintext bytes here, not a number of logins.
BENCHMARK(BM_SaveStepEncrypt)->Arg(1'500'000)->Unit(benchmark::kMicrosecond);

void BM_SaveVault(benchmark::State& state) {
  const BenchDir dir;
  const core::Payload payload = logins(static_cast<std::size_t>(state.range(0)));
  const core::VaultKey key = random_key();
  const core::Salt salt = random_salt();
  for (auto _ : state) {
    if (auto saved = core::save_vault(dir.path, payload, key, salt, CHEAP_KDF); !saved) {
      state.SkipWithError(saved.error().message.c_str());
    }
  }
}
// Waiting for the disk uses hardly any CPU time, so only real time shows what a save costs.
BENCHMARK(BM_SaveVault)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: write + fsync + rename + folder fsync of the same bytes, nothing else.
void BM_BareDurableWrite(benchmark::State& state) {
  const BenchDir dir;
  // Building and sealing happen before the loop, which leaves file calls alone in the timing.
  const auto sealed =
      core::seal_vault(logins(static_cast<std::size_t>(state.range(0))), random_key(), random_salt(), CHEAP_KDF);
  // In the same folder as the target, since rename replaces a file atomically only within one
  // filesystem.
  const fs::path temp = dir.path / ".tmpbench";
  const fs::path target = dir.path / "vault.bin";
  for (auto _ : state) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A short write counts as a failure, because the row would otherwise time fewer bytes than its
    // label says.
    if (::write(fd, sealed->data(), sealed->size()) != static_cast<ssize_t>(sealed->size())) state.SkipWithError("write");
    ::fsync(fd);
    ::close(fd);
    ::rename(temp.c_str(), target.c_str());
    // The file's fsync covers its contents; the new name is an entry in the folder, which needs
    // its own fsync to survive a power loss.
    const int dfd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(dfd);
    ::close(dfd);
  }
  state.SetLabel(std::to_string(sealed->size()) + " bytes");
}
// Same arguments and unit as BM_SaveVault, so the rows can be divided directly.
BENCHMARK(BM_BareDurableWrite)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
