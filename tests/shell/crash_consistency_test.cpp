// The headless host killed at random moments during bursts of saves and re-keys, then started
// again each time: the vault must open with the password of the last acknowledged re-key (or of
// one whose answer the kill cut off), hold every acknowledged save, and the start must leave no
// temporary file. VAULT_CRASH_KILLS sets the number of kills (scripts/crash-test.sh runs many);
// VAULT_CRASH_SEED replays a run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.hpp"
#include "core/json.hpp"
#include "core/settings.hpp"
#include "core/vault_store.hpp"
#include "shell/host_driver.hpp"
#include "support/case_name.hpp"
#include "support/faulty_file_system.hpp"
#include "support/sanitizers.hpp"
#include "support/temp_dir.hpp"

namespace vault::test {
namespace {

namespace fs = std::filesystem;

// CI's figure; the sanitizer builds run a host several times slower, so fewer kills there.
#if defined(VAULT_UNDER_TSAN) || defined(VAULT_UNDER_ASAN)
constexpr std::size_t DEFAULT_KILLS = 40;
#else
constexpr std::size_t DEFAULT_KILLS = 200;
#endif

std::size_t env_number(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : fallback;
}

std::string password_of(std::size_t generation) { return "crash password number " + std::to_string(generation); }

std::string quoted(const std::string& text) {
  core::JsonWriter writer;
  writer.string(text);
  return std::string(writer.view());
}

std::vector<std::string> temp_files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (core::is_temp_file_name(entry.path().filename().string())) names.push_back(entry.path().filename());
  }
  return names;
}

std::set<std::string> titles_of(const std::string& list_json) {
  std::set<std::string> titles;
  auto document = core::parse_json(list_json);
  if (!document || !document->IsArray()) return titles;
  for (const auto& summary : document->GetArray()) {
    if (summary.IsObject() && summary.HasMember("title")) titles.insert(summary["title"].GetString());
  }
  return titles;
}

std::vector<std::string> host_args(const fs::path& data) { return {"--data-dir", data.string(), "--cheap-kdf"}; }

TEST(CrashConsistency, ASaveKilledAtTheRenameLeavesNoTemporaryFileAfterTheNextStart) {
  TempDir dir;
  const fs::path data = dir / "data";
  {
    ProcessHost host(host_args(data));
    ASSERT_EQ(host.request("create_vault", "{\"password\":" + quoted(password_of(0)) + "}"), OK_NULL);
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The whole new vault is written and synced under its temporary name; the rename never comes.
    FaultyFileSystem files;
    files.before_each([](FsCall call) {
      if (call == FsCall::Rename) ::raise(SIGKILL);
    });
    core::VaultKey key;
    const core::Salt salt{};
    (void)core::save_vault(data, core::Payload{}, key, salt,
                           core::KdfParams{8192, 1, 1}, files);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_EQ(temp_files_in(data).size(), 1u) << "the kill leaves the written temporary file";

  ProcessHost host(host_args(data));
  EXPECT_EQ(host.request("vault_status"), (HostReply{true, "{\"exists\":true,\"unlocked\":false}"}));
  EXPECT_EQ(temp_files_in(data), std::vector<std::string>{});
  EXPECT_EQ(host.request("unlock", "{\"password\":" + quoted(password_of(0)) + "}"), OK_NULL);
}

// The kills are shared among a few vaults of their own, so that CTest can run them side by side
// rather than hold one test for minutes.
constexpr std::size_t RUNS = 4;

class CrashConsistency : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CrashConsistency, KilledDuringSavesAndRekeysLosesNothingAcknowledged) {
  const std::size_t run = GetParam();
  const std::size_t all_kills = env_number("VAULT_CRASH_KILLS", DEFAULT_KILLS);
  const std::size_t kills = all_kills / RUNS + (run < all_kills % RUNS ? 1 : 0);
  const auto seed = static_cast<std::uint32_t>(env_number("VAULT_CRASH_SEED", std::random_device{}()) + run);
  std::mt19937 random(seed);
  SCOPED_TRACE("run " + std::to_string(run) + ", VAULT_CRASH_SEED=" + std::to_string(seed - run));

  TempDir dir;
  const fs::path data = dir / "data";
  std::size_t generation = 0;  // of the last acknowledged re-key
  std::set<std::size_t> unanswered;  // re-keys whose answer a kill cut off
  std::set<std::string> acknowledged;
  {
    ProcessHost host(host_args(data));
    ASSERT_EQ(host.request("create_vault", "{\"password\":" + quoted(password_of(0)) + "}"), OK_NULL);
  }

  std::size_t acknowledged_rekeys = 0, applied_unanswered = 0, leftovers_seen = 0, saves_sent = 0;
  const auto started = std::chrono::steady_clock::now();
  for (std::size_t kill = 0; kill < kills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const std::vector<std::string> leftovers = temp_files_in(data);
    leftovers_seen += leftovers.size();
    ProcessHost host(host_args(data));

    // The password of the last acknowledged re-key, or of one the last kill cut off.
    bool opened = host.request("unlock", "{\"password\":" + quoted(password_of(generation)) + "}") == OK_NULL;
    for (auto it = unanswered.begin(); !opened && it != unanswered.end(); ++it) {
      if (*it < generation) continue;
      if (host.request("unlock", "{\"password\":" + quoted(password_of(*it)) + "}") == OK_NULL) {
        opened = true;
        generation = *it;
        ++applied_unanswered;
      }
    }
    ASSERT_TRUE(opened) << "the vault opens with no password that a re-key could have left";
    unanswered.clear();
    EXPECT_EQ(temp_files_in(data), std::vector<std::string>{}) << "the start removes what the kill left";

    const HostReply listed = host.request("list_items");
    ASSERT_TRUE(listed.ok) << listed.json;
    const std::set<std::string> present = titles_of(listed.json);
    for (const std::string& title : acknowledged) {
      ASSERT_TRUE(present.contains(title)) << "acknowledged save lost: " << title;
    }

    // A burst: saves, with one re-key somewhere among them, then the kill at a random moment.
    const std::size_t saves = 2 + random() % 6;
    const std::size_t rekey_at = random() % (saves + 1);
    const std::size_t next_generation = generation + 1 + kill;  // never reused
    std::vector<std::pair<long long, std::string>> sent_saves;
    long long rekey_id = -1;
    for (std::size_t i = 0; i <= saves; ++i) {
      if (i == rekey_at) {
        rekey_id = host.post("change_password", "{\"current\":" + quoted(password_of(generation)) +
                                                    ",\"next\":" + quoted(password_of(next_generation)) + "}");
      }
      if (i == saves) break;
      const std::string title = "k" + std::to_string(kill) + "-" + std::to_string(i);
      sent_saves.emplace_back(
          host.post("save_item", R"({"item":{"kind":"password","title":)" + quoted(title) +
                                     R"(,"username":"ada","password":"pw"}})"),
          title);
      ++saves_sent;
    }
    // Mostly early, amid the saves; one kill in three late enough for a re-key's two key
    // derivations to have finished.
    const auto delay_us = random() % 3 == 0 ? 40'000 + random() % 160'000 : random() % 40'000;
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    host.kill_now();

    for (const auto& [id, title] : sent_saves) {
      if (auto reply = host.take_reply(id); reply && reply->ok) acknowledged.insert(title);
    }
    if (auto reply = host.take_reply(rekey_id)) {
      if (*reply == OK_NULL) {
        generation = next_generation;
        ++acknowledged_rekeys;
      }
    } else {
      unanswered.insert(next_generation);
    }
  }

  // A last start: everything acknowledged is there.
  ProcessHost host(host_args(data));
  bool opened = host.request("unlock", "{\"password\":" + quoted(password_of(generation)) + "}") == OK_NULL;
  for (std::size_t candidate : unanswered) {
    if (!opened) opened = host.request("unlock", "{\"password\":" + quoted(password_of(candidate)) + "}") == OK_NULL;
  }
  ASSERT_TRUE(opened);
  const std::set<std::string> present = titles_of(host.request("list_items").json);
  for (const std::string& title : acknowledged) EXPECT_TRUE(present.contains(title)) << title;
  EXPECT_EQ(temp_files_in(data), std::vector<std::string>{});
  EXPECT_EQ(host.close_and_wait(), 0);

  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "crash run: " << kills << " kills in " << seconds << " s (run " << run << "), seed " << seed - run << "; " << saves_sent
            << " saves sent, " << acknowledged.size() << " acknowledged (all present); " << acknowledged_rekeys
            << " re-keys acknowledged, " << applied_unanswered << " unanswered ones found applied; "
            << leftovers_seen << " temporary files left by kills, all removed at the next start\n";
  EXPECT_GT(acknowledged.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, CrashConsistency, ::testing::Range<std::size_t>(0, RUNS), vault::test::CaseName{});

}  // namespace
}  // namespace vault::test
