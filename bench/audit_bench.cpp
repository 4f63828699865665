// The audit over growing vaults: it must stay linear (shared passwords are found by hashing).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/audit.hpp"

namespace {

constexpr std::int64_t NOW_MS = 1'700'000'000'000;

// `count` logins; the first half share their passwords in pairs, the rest are unique. Ages and
// TOTP settings vary so that every list of the report gets entries.
std::vector<vault::core::Item> make_logins(std::size_t count) {
  std::vector<vault::core::Item> items;
  items.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    vault::core::Item item;
    item.id = vault::core::new_item_id();
    item.updated = NOW_MS - static_cast<std::int64_t>(i % 200) * vault::tools::DAY_MS;
    vault::core::Password login;
    login.title.assign("Login " + std::to_string(i));
    const std::size_t key = i < count / 2 ? i / 2 : i;
    login.password.assign((i % 3 == 0 ? "weak" : "Str0ng!Passw0rd#") + std::to_string(key));
    if (i % 4 != 0) {
      login.totp.emplace();
      login.totp->secret.assign("JBSWY3DPEHPK3PXP");
    }
    item.data = std::move(login);
    items.push_back(std::move(item));
  }
  return items;
}

void BM_BuildAuditReport(benchmark::State& state) {
  const auto items = make_logins(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto report = vault::tools::build_audit_report(items, NOW_MS);
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildAuditReport)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
