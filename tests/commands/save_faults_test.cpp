// A save, a re-key and an export with each system call of the durable replace failing in
// turn, as a failing disk fails them: the reply, what the target file holds, the temporary
// files left, and whether the session and the vault file still agree afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "commands/item_helpers.hpp"
#include "core/atomic_file.hpp"
#include "tools/backup.hpp"
#include "support/vectors.hpp"

namespace vault::test {
namespace {

namespace fs = std::filesystem;

enum class Operation { Save, Rekey };

struct FaultCase {
  Operation operation;
  FsCall call;
  int error;  // an errno, or SHORT_WRITE
};

std::string error_name(int error) {
  switch (error) {
    case EIO: return "EIO";
    case ENOSPC: return "ENOSPC";
    case EROFS: return "EROFS";
    case EACCES: return "EACCES";
    case EXDEV: return "EXDEV";
    case SHORT_WRITE: return "ShortWrite";
  }
  return std::to_string(error);
}

std::vector<FaultCase> all_cases() {
  std::vector<FaultCase> cases;
  for (const Operation operation : {Operation::Save, Operation::Rekey}) {
    for (const FsCall call : ALL_FS_CALLS) {
      for (const int error : {EIO, ENOSPC, EROFS, EACCES, EXDEV}) cases.push_back({operation, call, error});
      if (call == FsCall::Write) cases.push_back({operation, call, SHORT_WRITE});
    }
  }
  return cases;
}

std::vector<std::string> temp_files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() != "vault.bin") names.push_back(entry.path().filename());
  }
  return names;
}

// "<description> at path <dir>/.tmpXXXXXX": exact but for the six random letters or digits.
bool is_temp_path_message(const std::string& message, const std::string& description, const fs::path& dir) {
  const std::string prefix = description + " at path " + (dir / ".tmp").string();
  if (message.size() != prefix.size() + 6 || message.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(message.begin() + static_cast<long>(prefix.size()), message.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

class SaveFaults : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override {
    fixture.create_vault();
    add(fixture, login_json("Before"));
  }

  Reply run_operation() {
    if (GetParam().operation == Operation::Save) return save(fixture, login_json("During"));
    return fixture.call("change_password", change_args(PASSWORD, OTHER_PASSWORD));
  }

  AppFixture fixture;
};

TEST_P(SaveFaults, ReplyFileLeftoversAndSessionAgree) {
  const FaultCase& fault = GetParam();
  const fs::path dir = fixture.state->data_dir;
  const auto before = fixture.vault_bytes();
  const std::string session_before = session_json(fixture);
  fixture.files.fail_next(fault.call, fault.error);
  // Unlink runs only on the way out of a failure: a failed write leads there.
  if (fault.call == FsCall::Unlink) fixture.files.fail_next(FsCall::Write, EIO);

  const Reply reply = run_operation();
  fixture.files.clear();

  const std::string text = fault.error == SHORT_WRITE ? "" : core::os_error_text(fault.error);
  // Whether vault.bin now holds the change, and what the reply must be.
  bool changed = false;
  bool leftover = false;
  switch (fault.call) {
    case FsCall::Open:
      EXPECT_FALSE(reply.ok);
      EXPECT_EQ(member_text(reply.json, "code"), "Io");
      EXPECT_TRUE(is_temp_path_message(member_text(reply.json, "message"), text, dir)) << reply.json;
      break;
    case FsCall::Write:
      if (fault.error == SHORT_WRITE) {
        EXPECT_TRUE(reply.ok) << reply.json;  // the rest is written by the next call
        changed = true;
        break;
      }
      EXPECT_EQ(member_text(reply.json, "code"), "Io");
      EXPECT_TRUE(is_temp_path_message(member_text(reply.json, "message"), text, dir)) << reply.json;
      break;
    case FsCall::SyncFile:
    case FsCall::Close:
      EXPECT_EQ(reply, (Reply{false, core::app_error_to_json(core::io_error(fault.error))}));
      break;
    case FsCall::Rename:
      EXPECT_EQ(reply, error_reply("Io", "Failed to atomically persist vault file: failed to persist temporary file: " + text));
      break;
    case FsCall::SyncFolder:
      EXPECT_EQ(reply, error_reply("Io", "The change was written but may not survive a power cut: flushing the vault's "
                                         "folder failed: " + text));
      changed = true;
      break;
    case FsCall::Unlink:
      EXPECT_EQ(member_text(reply.json, "code"), "Io");
      EXPECT_TRUE(is_temp_path_message(member_text(reply.json, "message"), core::os_error_text(EIO), dir)) << reply.json;
      leftover = true;  // it could not be removed; the next start removes it
      break;
  }

  if (changed) {
    EXPECT_NE(fixture.vault_bytes(), before);
  } else {
    EXPECT_EQ(fixture.vault_bytes(), before) << "vault.bin must be exactly as it was";
  }
  EXPECT_EQ(temp_files_in(dir).size(), leftover ? 1u : 0u);

  // The session holds what the file holds: under the same password, the same items.
  const bool rekeyed = changed && fault.operation == Operation::Rekey;
  const std::string_view password = rekeyed ? OTHER_PASSWORD : PASSWORD;
  EXPECT_EQ(file_json(fixture, password), session_json(fixture));
  if (!changed) {
    EXPECT_EQ(session_json(fixture), session_before);
  }
  // A later save writes what the session holds under the key the file needs.
  add(fixture, login_json("After"));
  EXPECT_EQ(file_json(fixture, password), session_json(fixture));
  ASSERT_EQ(fixture.call("lock"), (Reply{true, "null"}));
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(password)), (Reply{true, "null"}));
}

INSTANTIATE_TEST_SUITE_P(EveryCallAndError, SaveFaults, ::testing::ValuesIn(all_cases()), [](const auto& info) {
  return std::string(info.param.operation == Operation::Save ? "Save" : "Rekey") + "_" +
         std::string(fs_call_name(info.param.call)) + "_" + error_name(info.param.error);
});

// ---- export: the faults hit the backup's replace, the first one that the export makes ----

struct ExportFault {
  FsCall call;
  int error;
};

std::vector<ExportFault> export_cases() {
  std::vector<ExportFault> cases;
  for (const FsCall call : ALL_FS_CALLS) {
    for (const int error : {EIO, ENOSPC, EROFS, EACCES, EXDEV}) cases.push_back({call, error});
    if (call == FsCall::Write) cases.push_back({call, SHORT_WRITE});
  }
  return cases;
}

std::size_t temp_files_count(const fs::path& dir) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) count += core::is_temp_file_name(entry.path().filename().string());
  return count;
}

class ExportFaults : public ::testing::TestWithParam<ExportFault> {
 protected:
  void SetUp() override {
    fixture.create_vault();
    add(fixture, login_json("Before"));
    fs::create_directories(out);
  }

  AppFixture fixture;
  fs::path out = fixture.dir.path() / "out";
};

TEST_P(ExportFaults, ReplyBackupLeftoversAndLastExportAgree) {
  const ExportFault& fault = GetParam();
  const fs::path target = out / "mine.tarvok-backup";
  const auto vault_before = fixture.vault_bytes();
  fixture.files.fail_next(fault.call, fault.error);
  if (fault.call == FsCall::Unlink) fixture.files.fail_next(FsCall::Write, EIO);
  fixture.dialogs.answer_next_save(std::optional<fs::path>(target));

  const Reply reply = fixture.call("export_backup");
  fixture.files.clear();

  const std::string text = fault.error == SHORT_WRITE ? "" : core::os_error_text(fault.error);
  // Whether the backup is in place, and what the reply must be.
  bool in_place = false;
  bool leftover = false;
  switch (fault.call) {
    case FsCall::Open:
    case FsCall::SyncFile:
    case FsCall::Close:
      EXPECT_EQ(reply, error_reply("Io", text));
      break;
    case FsCall::Write:
      if (fault.error == SHORT_WRITE) {
        EXPECT_EQ(reply, (Reply{true, R"({"saved":true})"}));  // the rest is written by the next call
        in_place = true;
        break;
      }
      EXPECT_EQ(reply, error_reply("Io", text));
      break;
    case FsCall::Rename:
      EXPECT_EQ(reply, error_reply("Io", "Failed to persist backup file: " + text));
      break;
    case FsCall::SyncFolder:
      EXPECT_EQ(reply, error_reply("Io", "The backup was written but may not survive a power cut: flushing its "
                                         "folder failed: " + text));
      in_place = true;
      break;
    case FsCall::Unlink:
      EXPECT_EQ(reply, error_reply("Io", core::os_error_text(EIO)));
      leftover = true;  // it could not be removed; the next export there removes it
      break;
  }

  EXPECT_EQ(fs::exists(target), in_place);
  EXPECT_EQ(temp_files_count(out), leftover ? 1u : 0u);
  const std::string last_export = member_json(fixture.call("get_settings").json, "last_export");
  if (in_place) {
    auto parsed = tools::parse_backup_package(read_file_bytes(target));
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->vault_bytes, vault_before);
    EXPECT_EQ(last_export, std::to_string(parsed->manifest.created_at)) << "a backup in place is recorded";
  } else {
    EXPECT_EQ(last_export, "null");
    EXPECT_EQ(fixture.vault_bytes(), vault_before) << "vault.bin must be exactly as it was";
  }
  // The recorded time is in the file as well as in the session.
  EXPECT_EQ(file_json(fixture), session_json(fixture));
}

INSTANTIATE_TEST_SUITE_P(EveryCallAndError, ExportFaults, ::testing::ValuesIn(export_cases()), [](const auto& info) {
  return std::string(fs_call_name(info.param.call)) + "_" + error_name(info.param.error);
});

}  // namespace
}  // namespace vault::test
