/*
 * Tests exporting, choosing and importing a backup by sending commands to an AppFixture and
 * looking at the replies, files, session and auto-lock deadline they leave. Import takes two
 * steps: choose_backup remembers a path in the state, and import_backup uses it up. Where a backup
 * has to open somewhere else, a second AppFixture with its own empty folder plays the receiving
 * side. Damaged files share one test body, which a table of cases feeds with a file maker and the
 * exact reply expected.
 */
#include "commands/backup_commands.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "commands/item_helpers.hpp"
#include "tools/backup.hpp"
#include "support/case_name.hpp"
#include "support/vectors.hpp"

namespace vault::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // A directory iterator has no fixed order; sorting lets the tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

// Starts each test with an unlocked vault of two items, the count that the import replies are
// checked against. Exports go to `out`, apart from the data folder, so a leftover file shows up in
// its listing.
class BackupCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture.create_vault();
    add(fixture, login_json("Mail"));
    add(fixture, R"({"kind":"contact","name":"Ada"})");
    out = fixture.dir.path() / "out";
    fs::create_directories(out);
  }

  // Exports to `path` through the scripted save dialog.
  Reply export_to(const fs::path& path) {
    // The answer has to be scripted before the command is sent, because the dialog takes it during
    // the call.
    fixture.dialogs.answer_next_save(std::optional<fs::path>(path));
    return fixture.call("export_backup");
  }

  AppFixture fixture;
  fs::path out;
};

// The vault bytes are taken before the export: the package must hold the vault as it was then,
// without the export time that the same command records.
TEST_F(BackupCommandsTest, ExportWritesThePackageAndRecordsTheSameTimeAsLastExport) {
  const auto vault_before = fixture.vault_bytes();
  // Moves the clock away from the moment the vault was created, so the time checked below can only
  // be that of the export.
  fixture.clock->advance(60s);
  const fs::path path = out / "mine.tarvok-backup";
  write_file_bytes(path, std::vector<std::uint8_t>{1, 2, 3});  // an existing file is replaced
  ASSERT_EQ(export_to(path), (Reply{true, R"({"saved":true})"}));
  EXPECT_EQ(fixture.dialogs.last_proposed_name(), "tarvok-vault-backup.tarvok-backup");
  ASSERT_TRUE(fixture.dialogs.last_filter());
  EXPECT_EQ(fixture.dialogs.last_filter()->name, "Tarvokseal Backup");
  EXPECT_EQ(fixture.dialogs.last_filter()->extensions, (std::vector<std::string>{"tarvok-backup", "bin"}));

  auto parsed = tools::parse_backup_package(read_file_bytes(path));
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->vault_bytes, vault_before);  // the vault exactly as stored
  EXPECT_EQ(parsed->manifest.item_count, 2u);
  const Reply settings = fixture.call("get_settings");
  EXPECT_EQ(member_json(settings.json, "last_export"), std::to_string(parsed->manifest.created_at));
  EXPECT_EQ(parsed->manifest.created_at,
            std::chrono::duration_cast<std::chrono::milliseconds>(fixture.clock->wall_now().time_since_epoch()).count());
  // The recorded time must have reached both the open session and the file on disk.
  EXPECT_EQ(file_json(fixture), session_json(fixture));
  EXPECT_EQ(names_in(out), std::vector<std::string>{"mine.tarvok-backup"});
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask removes the file type bits and keeps the permissions together with the set-user-ID,
  // set-group-ID and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "a backup is owner-only, as the vault is";
}

TEST_F(BackupCommandsTest, ExportRemovesTheTemporaryFilesOfAnInterruptedExportAndNothingElse) {
  // The first two names have exactly six characters after ".tmp" and are removed. ".tmpshort" has
  // five, and "notes.tmpAbc123" does not begin with ".tmp", so both stay.
  for (const char* name : {".tmpCrash1", ".tmp9zZ9zZ", ".tmpshort", "notes.tmpAbc123"}) write_file_bytes(out / name, std::vector<std::uint8_t>{7});
  ASSERT_EQ(export_to(out / "mine.tarvok-backup"), (Reply{true, R"({"saved":true})"}));
  EXPECT_EQ(names_in(out), (std::vector<std::string>{".tmpshort", "mine.tarvok-backup", "notes.tmpAbc123"}));
}

TEST_F(BackupCommandsTest, ExportLockedAsksNoDialogAndACancelledOneChangesNothing) {
  // With the clock moved on, an export that renewed the auto-lock deadline would show as a
  // different value.
  fixture.clock->advance(60s);
  const auto before = deadline(fixture);
  const auto file_before = fixture.vault_bytes();
  EXPECT_EQ(fixture.call("export_backup"), (Reply{true, R"({"saved":false})"}));  // unscripted: cancelled
  EXPECT_EQ(fixture.dialogs.save_calls(), 1u);
  EXPECT_EQ(deadline(fixture), before);
  EXPECT_EQ(fixture.vault_bytes(), file_before);
  fixture.call("lock");
  EXPECT_EQ(export_to(out / "x.tarvok-backup"), locked_reply());
  // Still one call: the locked check comes before the dialog, and the answer scripted by export_to
  // is left unused.
  EXPECT_EQ(fixture.dialogs.save_calls(), 1u);
}

TEST_F(BackupCommandsTest, ExportFailuresLeaveNoTemporaryFile) {
  // A bare file name has no parent folder to put the backup in.
  EXPECT_EQ(export_to("relative-name.tarvok-backup"), error_reply("Io", "Invalid destination directory."));
  EXPECT_EQ(export_to("/"), error_reply("Io", "Invalid destination directory."));  // a root holds no file name
  fs::create_directories(out / "taken" / "inside");  // a non-empty folder cannot be renamed over
  EXPECT_EQ(export_to(out / "taken"), error_reply("Io", "Failed to persist backup file: " + core::os_error_text(EISDIR)));
  // The failure above comes at the final rename, so this listing shows that the temporary file was
  // cleaned up afterwards.
  EXPECT_EQ(names_in(out), std::vector<std::string>{"taken"});
  fixture.dialogs.answer_next_save(tl::unexpected(core::AppError{core::ErrorCode::Io, "URL is not a valid path"}));
  EXPECT_EQ(fixture.call("export_backup"), error_reply("Io", "URL is not a valid path"));
  // None of the failed exports may count as the last one.
  EXPECT_EQ(member_json(fixture.call("get_settings").json, "last_export"), "null");
}

TEST_F(BackupCommandsTest, ChooseRemembersOnePathAndACancelKeepsTheEarlierChoice) {
  // This fixture has no vault at all, which shows that a backup can be chosen before one exists.
  AppFixture fresh(CHEAP_KDF, 1);
  fresh.dialogs.answer_next_open(std::optional<fs::path>(out / "first.tarvok-backup"));
  EXPECT_EQ(fresh.call("choose_backup"), (Reply{true, R"({"fileName":"first.tarvok-backup"})"}));
  // No answer is scripted, so the dialog counts as cancelled; the reply is null and the path
  // checked below is still the first one.
  EXPECT_EQ(fresh.call("choose_backup"), (Reply{true, "null"}));
  {
    std::lock_guard lock(fresh.state->backup_path.mutex);
    EXPECT_EQ(fresh.state->backup_path.value, out / "first.tarvok-backup");
  }
  // The byte FF is not valid UTF-8. JSON cannot carry it, so the reply shows U+FFFD, the bytes EF
  // BF BD, in its place.
  fresh.dialogs.answer_next_open(std::optional<fs::path>(out / "bad\xFFname.bin"));
  EXPECT_EQ(fresh.call("choose_backup"), (Reply{true, "{\"fileName\":\"bad\xEF\xBF\xBDname.bin\"}"}));
  // Appending an empty path leaves a trailing separator and therefore no file name; the reply then
  // falls back to a default name.
  fresh.dialogs.answer_next_open(std::optional<fs::path>(out / ""));
  EXPECT_EQ(fresh.call("choose_backup"), (Reply{true, R"({"fileName":"backup.tarvok-backup"})"}));
  EXPECT_EQ(fresh.dialogs.last_filter()->name, "Tarvokseal Backup");
}

TEST_F(BackupCommandsTest, ImportIntoAFreshFolderOpensTheBackupsVaultWithItsPassword) {
  // Changes the auto-lock time before exporting, so the checks at the end can tell the imported
  // settings from the defaults.
  ASSERT_TRUE(fixture.call("set_settings", R"({"settings":{"auto_lock_min":15,"clipboard_clear_s":30}})").ok);
  const fs::path path = out / "b.tarvok-backup";
  ASSERT_TRUE(export_to(path).ok);
  const auto packaged = tools::parse_backup_package(read_file_bytes(path))->vault_bytes;

  AppFixture fresh(CHEAP_KDF, 1);
  EXPECT_EQ(fresh.call("import_backup", AppFixture::password_args(PASSWORD)), invalid_reply("No backup file selected."));
  fresh.dialogs.answer_next_open(std::optional<fs::path>(path));
  ASSERT_TRUE(fresh.call("choose_backup").ok);
  EXPECT_EQ(fresh.call("import_backup", AppFixture::password_args(OTHER_PASSWORD)),
            error_reply("WrongPasswordOrDamaged", "Wrong password, or the file is damaged."));
  // The failed attempt has used up the choice, so even the right password needs a new
  // choose_backup first.
  EXPECT_EQ(fresh.call("import_backup", AppFixture::password_args(PASSWORD)), invalid_reply("No backup file selected."));
  EXPECT_FALSE(core::vault_exists(fresh.state->data_dir));

  fresh.dialogs.answer_next_open(std::optional<fs::path>(path));
  ASSERT_TRUE(fresh.call("choose_backup").ok);
  ASSERT_EQ(fresh.call("import_backup", AppFixture::password_args(PASSWORD)), (Reply{true, R"({"items":2})"}));
  // The vault is written exactly as it was packaged, not sealed again.
  EXPECT_EQ(fresh.vault_bytes(), packaged);
  EXPECT_EQ(fresh.call("vault_status"), (Reply{true, R"({"exists":true,"unlocked":true})"}));
  EXPECT_EQ(member_json(fresh.call("get_settings").json, "auto_lock_min"), "15");
  // Equality holds to the tick because the manual clock stands still between the import and this
  // reading. The 15 minutes come from the imported settings.
  EXPECT_EQ(deadline(fresh), fresh.clock->monotonic_now() + 15min);
  EXPECT_EQ(fresh.locked_events(), 0u);
  fresh.call("lock");
  // Locking and unlocking proves that the written file opens by itself, not just the session that
  // the import set up.
  EXPECT_EQ(fresh.call("unlock", AppFixture::password_args(PASSWORD)), (Reply{true, "null"}));
}

TEST_F(BackupCommandsTest, ABackupKeepsThePasswordOfItsMomentAndReplacesAnOpenSession) {
  const fs::path path = out / "b.tarvok-backup";
  ASSERT_TRUE(export_to(path).ok);
  // After this the vault and the backup need different passwords, and the item added next exists
  // only in the vault.
  ASSERT_TRUE(fixture.call("change_password", change_args(PASSWORD, OTHER_PASSWORD)).ok);
  add(fixture, login_json("After the export"));
  fixture.dialogs.answer_next_open(std::optional<fs::path>(path));
  ASSERT_TRUE(fixture.call("choose_backup").ok);
  ASSERT_EQ(fixture.call("import_backup", AppFixture::password_args(PASSWORD)), (Reply{true, R"({"items":2})"}));
  // The file opens with the old password again and matches the session, so the import replaced
  // both.
  EXPECT_EQ(file_json(fixture, PASSWORD), session_json(fixture));
  EXPECT_EQ(fixture.call("list_items").json.find("After the export"), std::string::npos);
}

TEST_F(BackupCommandsTest, ABareVaultFileImportsLikeAPackage) {
  const fs::path path = out / "vault.bin";
  // The raw vault file has no package around it and so no manifest to read the item count from.
  write_file_bytes(path, fixture.vault_bytes());
  AppFixture fresh(CHEAP_KDF, 1);
  fresh.dialogs.answer_next_open(std::optional<fs::path>(path));
  ASSERT_TRUE(fresh.call("choose_backup").ok);
  EXPECT_EQ(fresh.call("import_backup", AppFixture::password_args(PASSWORD)), (Reply{true, R"({"items":2})"}));
}

// One row of the table: how to spoil the file, and the reply that import must give for it.
struct BadBackupCase {
  const char* name;
  // Writes the file to import at the path, given a sound package of the fixture's vault.
  std::function<void(const fs::path&, const std::vector<std::uint8_t>& package)> make;
  Reply expected;
};

// Combines the vault and helpers of the base fixture with the parameter interface, so each case
// starts from its own new vault.
class BadBackup : public BackupCommandsTest, public ::testing::WithParamInterface<BadBackupCase> {};

TEST_P(BadBackup, IsRefusedWithNothingWrittenAndTheSessionUntouched) {
  const fs::path good = out / "good.tarvok-backup";
  ASSERT_TRUE(export_to(good).ok);
  const std::vector<std::uint8_t> package = read_file_bytes(good);
  // Nothing exists at this path until make writes it; the case that writes nothing tests a missing
  // file.
  const fs::path path = out / "chosen.tarvok-backup";
  GetParam().make(path, package);
  // The snapshots are taken after the export, which itself changes the vault by recording its
  // time.
  const std::string before = session_json(fixture);
  const auto file_before = fixture.vault_bytes();
  const auto moved = deadline(fixture);

  fixture.dialogs.answer_next_open(std::optional<fs::path>(path));
  // Choosing succeeds for all the cases: it only remembers the path, and the file is judged on
  // import.
  ASSERT_TRUE(fixture.call("choose_backup").ok);
  EXPECT_EQ(fixture.call("import_backup", AppFixture::password_args(PASSWORD)), GetParam().expected);
  EXPECT_EQ(session_json(fixture), before);
  EXPECT_EQ(fixture.vault_bytes(), file_before);
  EXPECT_EQ(deadline(fixture), moved);
  // A lone vault.bin shows that the refused import left no temporary file in the data folder.
  EXPECT_EQ(names_in(fixture.state->data_dir), std::vector<std::string>{"vault.bin"});
}

void sparse_file(const fs::path& path, std::uintmax_t size) {
  write_file_bytes(path, std::vector<std::uint8_t>{});
  fs::resize_file(path, size);  // sparse: costs no disk
}

// The expected messages show how far an import gets: file type, size, magic, manifest, vault
// payload and at last the password. The file type must be settled before reading, since opening a
// FIFO that has no writer would normally block.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadBackup,
    ::testing::Values(
        BadBackupCase{"TruncatedByOneByte",
                      [](const fs::path& p, const std::vector<std::uint8_t>& package) {
                        // The lengths before the vault are intact, so the loss is noticed only
                        // when the vault is opened, and the reply is the same as for a wrong
                        // password.
                        write_file_bytes(p, std::span(package).first(package.size() - 1));
                      },
                      error_reply("WrongPasswordOrDamaged", "Wrong password, or the file is damaged.")},
        BadBackupCase{"TruncatedInsideTheVaultHeader",
                      [](const fs::path& p, const std::vector<std::uint8_t>& package) {
                        const auto vault = tools::parse_backup_package(package)->vault_bytes;
                        // The vault is the last part of the package, so the difference of the
                        // sizes is the length of what precedes it. Adding 40 keeps just the
                        // vault's first 40 bytes.
                        write_file_bytes(p, std::span(package).first(package.size() - vault.size() + 40));
                      },
                      error_reply("Corrupt", "Backup contains truncated vault payload.")},
        BadBackupCase{"TruncatedInsideTheManifest",
                      [](const fs::path& p, const std::vector<std::uint8_t>& package) {
                        // Cuts the file inside the manifest, so the length it states runs past the
                        // end of the data.
                        write_file_bytes(p, std::span(package).first(30));
                      },
                      error_reply("Corrupt", "Manifest length exceeds bounds.")},
        BadBackupCase{"OneByteOverTheLimit",
                      [](const fs::path& p, const std::vector<std::uint8_t>&) {
                        // Refused for its size alone. The next case is one byte smaller and gets
                        // as far as the magic check, which pins the limit from both sides.
                        sparse_file(p, commands::MAX_BACKUP_FILE_BYTES + 1);
                      },
                      error_reply("Corrupt", "Backup file exceeds maximum allowed limit.")},
        BadBackupCase{"ExactlyTheLimitIsReadAndJudgedByItsContent",
                      [](const fs::path& p, const std::vector<std::uint8_t>&) { sparse_file(p, commands::MAX_BACKUP_FILE_BYTES); },
                      error_reply("Corrupt", "Invalid backup format or unrecognized file magic.")},
        BadBackupCase{"WrongMagic",
                      [](const fs::path& p, const std::vector<std::uint8_t>& package) {
                        auto changed = package;
                        changed[0] = 'X';
                        write_file_bytes(p, changed);
                      },
                      error_reply("Corrupt", "Invalid backup format or unrecognized file magic.")},
        BadBackupCase{"FlippedByteInTheVault",
                      [](const fs::path& p, const std::vector<std::uint8_t>& package) {
                        auto changed = package;
                        // The last byte belongs to the sealed vault, so the package still parses
                        // and only opening the vault fails.
                        changed.back() ^= 1;
                        write_file_bytes(p, changed);
                      },
                      error_reply("WrongPasswordOrDamaged", "Wrong password, or the file is damaged.")},
        BadBackupCase{"BareVaultOf40Bytes",
                      [](const fs::path& p, const std::vector<std::uint8_t>& package) {
                        auto bare = tools::parse_backup_package(package)->vault_bytes;
                        // The same 40 bytes as in the truncated package above, but without a
                        // package around them, which leads to a different message.
                        write_file_bytes(p, std::span(bare).first(40));
                      },
                      error_reply("Corrupt", "Backup file is too small.")},
        BadBackupCase{"AFifoIsNeverRead",
                      [](const fs::path& p, const std::vector<std::uint8_t>&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                      error_reply("Io", "Backup file is not a regular file.")},
        BadBackupCase{"AFolder",
                      [](const fs::path& p, const std::vector<std::uint8_t>&) { fs::create_directories(p); },
                      error_reply("Io", "Backup file is not a regular file.")},
        BadBackupCase{"Missing", [](const fs::path&, const std::vector<std::uint8_t>&) {},
                      error_reply("Io", core::os_error_text(ENOENT))}),
    vault::test::CaseName{});

// The counterpart of the import with the old password: a backup does not follow a later password
// change, so the vault's current password cannot open it.
TEST_F(BackupCommandsTest, ABackupSealedUnderAnotherPasswordIsRefused) {
  const fs::path path = out / "b.tarvok-backup";
  ASSERT_TRUE(export_to(path).ok);
  ASSERT_TRUE(fixture.call("change_password", change_args(PASSWORD, OTHER_PASSWORD)).ok);
  const auto file_before = fixture.vault_bytes();
  fixture.dialogs.answer_next_open(std::optional<fs::path>(path));
  ASSERT_TRUE(fixture.call("choose_backup").ok);
  EXPECT_EQ(fixture.call("import_backup", AppFixture::password_args(OTHER_PASSWORD)),
            error_reply("WrongPasswordOrDamaged", "Wrong password, or the file is damaged."));
  EXPECT_EQ(fixture.vault_bytes(), file_before);
  // A refused import must leave the user's own session open.
  EXPECT_TRUE(fixture.has_session());
}

}  // namespace
}  // namespace vault::test
