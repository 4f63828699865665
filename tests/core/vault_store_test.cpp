/*
 * Exercises how a vault file gets on and off the disk: reading it with size and file-type checks,
 * replacing it through a temporary file and a rename, clearing leftovers, sealing and saving a
 * payload, and copying a vault from a legacy folder. The tests share a fixture that owns a
 * temporary folder and a known old vault; failed writes are judged by comparing that vault byte
 * for byte and listing its folder. Faults come from real kernel conditions (a FIFO, a umask, a
 * file size limit, permission bits) or from a file-system object told to fail one chosen call.
 */
#include "core/vault_store.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/atomic_file.hpp"
#include "core/sample_payloads.hpp"
#include "crypto/random.hpp"
#include "support/cheap_kdf.hpp"
#include "support/faulty_file_system.hpp"
#include "support/file_size_limit.hpp"
#include "support/temp_dir.hpp"
#include "support/vectors.hpp"

namespace vault::core {
namespace {

namespace fs = std::filesystem;
using test::read_file_bytes;
using test::write_file_bytes;

using test::CHEAP_KDF;

// The header is properly encoded but the rest is filler, so the result suits code that moves bytes
// or judges the header, not code that opens the vault.
std::vector<std::uint8_t> sound_file(std::size_t size, std::uint8_t version = 1) {
  VaultHeader header;
  header.kdf = CHEAP_KDF;
  header.salt.fill(0x5A);
  header.nonce.fill(0x17);
  header.format_version = version;
  const HeaderBytes bytes = encode_vault_header(header);
  std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  // resize() cuts as well as pads: a size below the header's length gives a truncated header,
  // which the migration tests use.
  file.resize(size, 0xC3);
  return file;
}

// "<description> at path <dir>/.tmpXXXXXX" with six letters or digits: the temporary file's
// name is random, everything else is exact.
bool is_temp_file_message(const std::string& message, const std::string& description, const fs::path& dir) {
  const std::string prefix = description + " at path " + (dir / ".tmp").string();
  // The length check makes the suffix exactly six characters, so the loop below cannot pass on an
  // empty or longer one.
  if (message.size() != prefix.size() + 6 || message.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(message.begin() + static_cast<long>(prefix.size()), message.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Directory iteration has no defined order, so the names are sorted to compare equal to a literal
// list. Folders, links and FIFOs are listed too.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Members initialise in declaration order: dir needs temp, and vault needs dir. Some tests later
// assign a new dir; vault keeps the first path, so those tests spell out dir / "vault.bin" and do
// not use the old-vault helpers with the new dir.
class VaultStoreTest : public ::testing::Test {
 protected:
  test::TempDir temp;
  fs::path dir = temp / "data";
  fs::path vault = dir / "vault.bin";

  // The data folder does not exist until this or the test itself creates it, which lets tests
  // start from a missing folder.
  void put_old_vault() {
    fs::create_directories(dir);
    write_file_bytes(vault, old_bytes);
  }
  void expect_old_vault_untouched() {
    EXPECT_EQ(read_file_bytes(vault), old_bytes);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"vault.bin"}) << "no temporary file may be left";
  }

  std::vector<std::uint8_t> old_bytes = sound_file(200);
};

TEST_F(VaultStoreTest, MissingFileIsNoVault) {
  EXPECT_FALSE(vault_exists(dir));
  EXPECT_EQ(read_vault_file(dir).error(), (AppError{ErrorCode::NoVault, "No vault found."}));
  // An existing folder without the file must give the same answer as no folder.
  fs::create_directories(dir);
  EXPECT_FALSE(vault_exists(dir));
  EXPECT_EQ(read_vault_file(dir).error(), (AppError{ErrorCode::NoVault, "No vault found."}));
}

TEST_F(VaultStoreTest, ReadsTheBytesAsTheyAreUpToExactlyTheLimit) {
  put_old_vault();
  EXPECT_TRUE(vault_exists(dir));
  const auto small = read_vault_file(dir);
  ASSERT_TRUE(small) << small.error().message;
  EXPECT_EQ(std::vector<std::uint8_t>(small->begin(), small->end()), old_bytes);

  // Plain filler is accepted here, so reading judges size and file type and leaves the format to
  // later steps. The limit is inclusive: this size passes, one byte more is Corrupt.
  std::vector<std::uint8_t> at_limit(MAX_VAULT_FILE_BYTES, 0x42);
  write_file_bytes(vault, at_limit);
  const auto big = read_vault_file(dir);
  ASSERT_TRUE(big) << big.error().message;
  EXPECT_EQ(big->size(), MAX_VAULT_FILE_BYTES);

  at_limit.push_back(0);
  write_file_bytes(vault, at_limit);
  EXPECT_EQ(read_vault_file(dir).error(), (AppError{ErrorCode::Corrupt, "Vault file exceeds 32 MiB limit."}));
}

TEST_F(VaultStoreTest, OnlyARegularFileIsRead) {
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo(vault.c_str(), 0600), 0);  // opening it for reading would block forever
  const AppError not_regular{ErrorCode::Io, "Vault file is not a regular file."};
  // Existence is a weaker question than readability: a FIFO of that name counts as a vault that
  // exists, though reading refuses it.
  EXPECT_TRUE(vault_exists(dir));
  EXPECT_EQ(read_vault_file(dir).error(), not_regular);
  fs::remove(vault);
  fs::create_directories(vault);
  EXPECT_EQ(read_vault_file(dir).error(), not_regular);
}

TEST_F(VaultStoreTest, WriteCreatesMissingFoldersAndLeavesOnlyAnOwnerOnlyVault) {
  dir = temp / "a" / "b" / "data";
  ASSERT_TRUE(write_vault_atomic(dir, old_bytes));
  EXPECT_EQ(read_file_bytes(dir / "vault.bin"), old_bytes);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"vault.bin"});
  struct stat info {};
  ASSERT_EQ(::stat((dir / "vault.bin").c_str(), &info), 0);
  // The mask drops the file-type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A different length from the first write, so remains of the old content would show up in the
  // comparison.
  const auto newer = sound_file(300);
  ASSERT_TRUE(write_vault_atomic(dir, newer));
  EXPECT_EQ(read_file_bytes(dir / "vault.bin"), newer);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"vault.bin"});
}

// The wider mask also catches setuid, setgid and sticky bits. EXPECT is used because ASSERT cannot
// return from a function with a result; if stat fails, the zeroed struct yields mode 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST_F(VaultStoreTest, FoldersItCreatesAreOwnerOnlyWhateverTheUmaskAndExistingOnesKeepTheirMode) {
  fs::create_directories(temp / "shared");
  // Set explicitly, since the mode create_directories gives depends on the umask the test runs
  // under.
  fs::permissions(temp / "shared", static_cast<fs::perms>(0755));
  dir = temp / "shared" / "a" / "data";
  // The umask belongs to the whole process, so it is restored before the first ASSERT, whose early
  // return would otherwise leak it into later tests.
  const mode_t saved_umask = ::umask(0);  // the worst case: everything world-writable
  const auto written = write_vault_atomic(dir, old_bytes);
  ::umask(saved_umask);
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(mode_of(temp / "shared"), 0755u);
  EXPECT_EQ(mode_of(temp / "shared" / "a"), 0700u);
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "vault.bin"), 0600u);

  // A umask that takes the owner's own bits away still gives a folder the owner can use.
  dir = temp / "masked";
  // Creating a folder with 0700 under this umask would give 0700 & ~0777 = 0, so the expected
  // modes cannot come from the creation call's mode argument alone.
  const mode_t strict = ::umask(0777);
  const auto masked = write_vault_atomic(dir, old_bytes);
  ::umask(strict);
  ASSERT_TRUE(masked) << masked.error().message;
  EXPECT_EQ(mode_of(dir), 0700u);
  EXPECT_EQ(mode_of(dir / "vault.bin"), 0600u);
}

TEST_F(VaultStoreTest, OversizedDataIsRefusedBeforeAnythingIsWritten) {
  put_old_vault();
  std::vector<std::uint8_t> too_big(MAX_VAULT_FILE_BYTES + 1, 1);
  EXPECT_EQ(write_vault_atomic(dir, too_big).error(), (AppError{ErrorCode::Corrupt, "Vault data exceeds 32 MiB limit."}));
  expect_old_vault_untouched();
  // Must follow the untouched check, because this write succeeds and replaces the old vault.
  std::vector<std::uint8_t> at_limit(MAX_VAULT_FILE_BYTES, 1);
  EXPECT_TRUE(write_vault_atomic(dir, at_limit));
}

TEST_F(VaultStoreTest, FailedRenameLeavesTheTargetAndNoTemporaryFile) {
  // With a folder sitting at the target name, the temporary file can be written but the last step,
  // the rename, fails with EISDIR. This reaches the cleanup after a complete write.
  fs::create_directories(vault / "inside");  // a non-empty folder cannot be renamed over
  const auto result = write_vault_atomic(dir, old_bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), (AppError{ErrorCode::Io, "Failed to atomically persist vault file: failed to persist "
                                                     "temporary file: " + os_error_text(EISDIR)}));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"vault.bin"});
  EXPECT_EQ(names_in(vault), std::vector<std::string>{"inside"});
}

TEST_F(VaultStoreTest, FailedWriteLeavesTheOldVaultByteIdenticalAndNoTemporaryFile) {
  put_old_vault();
  // A file size limit makes write(2) fail part-way with EFBIG, as a full disk would.
  std::optional<test::FileSizeLimit> limit(std::in_place, 4096);
  ASSERT_TRUE(limit->in_force());
  // 100,000 bytes against a limit of 4096: the temporary file can be created and partly filled
  // before the failure.
  const auto result = write_vault_atomic(dir, std::vector<std::uint8_t>(100'000, 7));
  limit.reset();

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().code, ErrorCode::Io);
  EXPECT_TRUE(is_temp_file_message(result.error().message, os_error_text(EFBIG), dir)) << result.error().message;
  expect_old_vault_untouched();
}

TEST_F(VaultStoreTest, FolderThatCannotBeCreatedIsAnIoError) {
  fs::create_directories(temp.path());
  write_file_bytes(temp / "plain-file", {1});
  // A path component that is a plain file makes folder creation fail with ENOTDIR.
  EXPECT_EQ(write_vault_atomic(temp / "plain-file" / "data", old_bytes).error(), io_error(ENOTDIR));
}

TEST_F(VaultStoreTest, TemporaryFileInAFolderWeCannotWriteIsAnIoErrorWithItsPath) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  put_old_vault();
  // Read and execute still allow listing and entering the folder, but creating an entry needs
  // write permission, so the failure falls on the temporary file.
  fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
  const auto result = write_vault_atomic(dir, sound_file(100));
  // Restored before any check, so an early return cannot leave a folder whose contents cannot be
  // deleted.
  fs::permissions(dir, fs::perms::owner_all);
  ASSERT_FALSE(result);
  EXPECT_TRUE(is_temp_file_message(result.error().message, os_error_text(EACCES), dir)) << result.error().message;
  expect_old_vault_untouched();
}

// Calls the lower layer directly: unlike write_vault_atomic it creates no parent folders, and it
// reports the failed stage with the raw errno instead of an AppError.
TEST_F(VaultStoreTest, DurableReplaceIntoAMissingFolderFailsAtTheTemporaryFile) {
  const auto result = replace_file_durably(temp / "missing" / "target", old_bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().stage, ReplaceStage::CreateTemp);
  EXPECT_EQ(result.error().os_error, ENOENT);
  EXPECT_FALSE(fs::exists(temp / "missing"));
}

TEST_F(VaultStoreTest, LeftoverTemporaryFilesAreRemovedAndNothingElse) {
  // The folder, link and FIFO carry names that fit the temporary pattern, so their file type alone
  // must spare them.
  fs::create_directories(dir / ".tmpFold01");
  fs::create_directories(temp / "elsewhere");
  write_file_bytes(temp / "elsewhere" / "target", {1});
  ASSERT_EQ(::symlink((temp / "elsewhere" / "target").c_str(), (dir / ".tmpLink01").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / ".tmpFifo01").c_str(), 0600), 0);
  const std::vector<std::string> leftovers{".tmpAbc123", ".tmpZZZZZZ", ".tmp000000", ".tmpa1B2c3"};
  // Near misses of ".tmp" plus six ASCII letters or digits: five or seven characters, a symbol or
  // space among the six, other case, extra text before or after. "tmpAbc1234" has the full ten
  // characters but no leading dot.
  const std::vector<std::string> kept{
      "vault.bin",    ".tmpAbc12",   ".tmpAbc1234", ".tmpAb-123",  ".tmpAb_123", ".tmpAb.123", "tmpAbc1234",
      ".TMPAbc123",   ".tmpAbc123~", "x.tmpAbc123", ".tmpÃ" "bc12",     ".tmp",       ".tmpAbc 12",
  };
  for (const auto& name : leftovers) write_file_bytes(dir / name, old_bytes);
  for (const auto& name : kept) write_file_bytes(dir / name, old_bytes);

  EXPECT_EQ(remove_leftover_temp_files(dir), leftovers.size());
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {".tmpFifo01", ".tmpFold01", ".tmpLink01"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir), expected);
  EXPECT_EQ(read_file_bytes(temp / "elsewhere" / "target"), std::vector<std::uint8_t>{1}) << "a link is not followed";
  // A missing folder counts as nothing to remove, not as an error.
  EXPECT_EQ(remove_leftover_temp_files(temp / "missing"), 0u);
}

// Reads, folder creation and the removal of leftovers go through the file-system seam, so a
// failing disk's answer at each of them reaches the caller as it is.
struct SeamFault {
  const char* name;
  test::FsOtherCall call;
  int error;
};

// Inherits the fixture's folder and old vault, and adds the fault as the test parameter.
class VaultStoreSeam : public VaultStoreTest, public ::testing::WithParamInterface<SeamFault> {};

TEST_P(VaultStoreSeam, AFailedCallIsReportedWithItsErrno) {
  const SeamFault& fault = GetParam();
  test::FaultyFileSystem files;
  const AppError expected = io_error(fault.error);
  // The enum value picks the operation that reaches the faulty call. Reads need an existing vault,
  // folder creation needs dir to be missing, and removal needs leftovers to work on.
  switch (fault.call) {
    case test::FsOtherCall::OpenRead:
    case test::FsOtherCall::FileInfo:
    case test::FsOtherCall::Read: {
      put_old_vault();
      files.fail_next(fault.call, fault.error);
      EXPECT_EQ(read_vault_file(dir, files).error(), expected);
      // The repeat shows that a failed read leaves nothing behind that would spoil the next one.
      const auto again = read_vault_file(dir, files);
      ASSERT_TRUE(again) << "the fault was for one call";
      EXPECT_TRUE(std::equal(again->begin(), again->end(), old_bytes.begin(), old_bytes.end()));
      break;
    }
    case test::FsOtherCall::MakeFolder: {
      files.fail_next(fault.call, fault.error);
      EXPECT_EQ(write_vault_atomic(dir, old_bytes, files).error(), expected);
      EXPECT_FALSE(fs::exists(dir));
      break;
    }
    case test::FsOtherCall::RemoveInFolder: {
      fs::create_directories(dir);
      write_file_bytes(dir / ".tmpAbc123", old_bytes);
      write_file_bytes(dir / ".tmpDef456", old_bytes);
      // This function returns a count, so the errno does not surface. Of two leftovers one removal
      // fails and one succeeds, giving 1; which file stays depends on listing order, so the next
      // check looks at the number of names.
      files.fail_next(fault.call, fault.error);
      EXPECT_EQ(remove_leftover_temp_files(files, dir), 1u) << "a failed removal is skipped, the next goes on";
      EXPECT_EQ(names_in(dir).size(), 1u);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, VaultStoreSeam,
    ::testing::Values(SeamFault{"OpenRead", test::FsOtherCall::OpenRead, EACCES},
                      SeamFault{"FileInfo", test::FsOtherCall::FileInfo, EIO},
                      SeamFault{"Read", test::FsOtherCall::Read, EIO},
                      SeamFault{"MakeFolder", test::FsOtherCall::MakeFolder, ENOSPC},
                      SeamFault{"RemoveInFolder", test::FsOtherCall::RemoveInFolder, EPERM}),
    [](const auto& info) { return std::string(info.param.name); });

class SaveVaultTest : public VaultStoreTest {
 protected:
  // A random key, not derived from the salt and costs below: saving seals with the key it is given
  // and records salt and costs in the header for a later derivation.
  VaultKey key = [] {
    VaultKey k;
    crypto::random_bytes(k.span());
    return k;
  }();
  Salt salt = [] {
    Salt s{};
    s.fill(9);
    return s;
  }();
};

TEST_F(SaveVaultTest, SavedFileOpensToTheSamePayloadUnderTheGivenSaltAndCosts) {
  const Payload payload = test::mixed_payload();
  ASSERT_TRUE(save_vault(dir, payload, key, salt, CHEAP_KDF));
  const auto bytes = read_vault_file(dir);
  ASSERT_TRUE(bytes);
  const auto opened = open_vault(*bytes, key);
  ASSERT_TRUE(opened) << opened.error().message;
  // Payloads are compared through their JSON text.
  EXPECT_EQ(test::payload_json(opened->payload), test::payload_json(payload));
  EXPECT_EQ(opened->header.salt, salt);
  EXPECT_EQ(opened->header.kdf, CHEAP_KDF);
}

TEST_F(SaveVaultTest, InvalidPayloadIsNeverSealedOrWritten) {
  put_old_vault();
  Payload payload = test::mixed_payload();
  // 11 is not among the permitted values, so validation must stop the save before the file is
  // touched.
  payload.settings.clipboard_clear_s = 11;
  EXPECT_EQ(save_vault(dir, payload, key, salt, CHEAP_KDF).error(),
            (AppError{ErrorCode::Invalid, "clipboard_clear_s must be 10, 20, 30, 60, or 90."}));
  expect_old_vault_untouched();
}

TEST_F(SaveVaultTest, PayloadWhoseSealedFormExceedsTheLimitWritesNothing) {
  put_old_vault();
  Payload payload;
  std::string notes;
  for (int i = 0; i < 20'000; ++i) notes += "\xF0\x9F\x94\x91";  // 4 bytes, one character
  // Each note is 20,000 × 4 = 80,000 bytes, so 450 of them make 36,000,000 bytes, above 32 MiB
  // (33,554,432). Counted in characters they would be 9,000,000, so the limit has to be measured
  // in bytes.
  for (std::size_t i = 0; i < 450; ++i) {
    Item item = test::sample_login(i);
    std::get<Password>(item.data).notes = SecretString(notes);
    payload.items.push_back(std::move(item));
  }
  EXPECT_EQ(save_vault(dir, payload, key, salt, CHEAP_KDF).error(),
            (AppError{ErrorCode::Corrupt, "Vault payload exceeds 32 MiB limit."}));
  expect_old_vault_untouched();
}

class MigrationTest : public VaultStoreTest {
 protected:
  // The order is the priority: the first sound candidate wins.
  std::vector<fs::path> candidates{temp / "rud.iduvu.varodar", temp / "vault", temp / "Vault"};

  void put_candidate(std::size_t index, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(candidates[index]);
    write_file_bytes(candidates[index] / "vault.bin", bytes);
  }
};

TEST_F(MigrationTest, ExistingVaultIsKeptEvenWhenALegacyFolderHasOne) {
  put_old_vault();
  put_candidate(0, sound_file(500));
  EXPECT_FALSE(migrate_legacy_vault(dir, candidates));
  expect_old_vault_untouched();
}

TEST_F(MigrationTest, UnsoundCandidatesAreSkippedAndTheFirstSoundOneIsCopiedByteForByte) {
  // Three ways to be unsound, one per candidate: a header cut short at 58 bytes, a wrong first
  // byte, and format version 2.
  auto wrong_magic = sound_file(200);
  wrong_magic[0] = 'z';
  put_candidate(0, sound_file(58));
  fs::create_directories(candidates[1]);
  write_file_bytes(candidates[1] / "vault.bin", wrong_magic);
  put_candidate(2, sound_file(200, 2));
  EXPECT_FALSE(migrate_legacy_vault(dir, candidates));
  EXPECT_FALSE(vault_exists(dir));

  const auto sound = sound_file(400);
  // Just the middle candidate becomes sound, so the search has to go past the bad first one
  // instead of giving up there.
  write_file_bytes(candidates[1] / "vault.bin", sound);
  EXPECT_TRUE(migrate_legacy_vault(dir, candidates));
  EXPECT_EQ(read_file_bytes(vault), sound);
  EXPECT_EQ(read_file_bytes(candidates[1] / "vault.bin"), sound) << "the legacy file stays in place";
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"vault.bin"});
}

TEST_F(MigrationTest, HeaderOnlyFileIsCopiedAndAnEarlierSoundCandidateWins) {
  // No sealed data follows the header, so being copied shows that migration judges a candidate by
  // its header. It is given no key and could not open the vault anyway.
  const auto header_only = sound_file(VAULT_HEADER_BYTES);
  put_candidate(0, header_only);
  put_candidate(2, sound_file(900));
  EXPECT_TRUE(migrate_legacy_vault(dir, candidates));
  EXPECT_EQ(read_file_bytes(vault), header_only);
}

TEST_F(MigrationTest, OversizedFolderAndFifoCandidatesAreSkipped) {
  put_candidate(0, std::vector<std::uint8_t>(MAX_VAULT_FILE_BYTES + 1, 0));
  fs::create_directories(candidates[1] / "vault.bin");
  fs::create_directories(candidates[2]);
  // Opening this FIFO for reading would block, so it must be skipped by its type. The bad
  // candidates lead to a plain false, not an error.
  ASSERT_EQ(::mkfifo((candidates[2] / "vault.bin").c_str(), 0600), 0);
  EXPECT_FALSE(migrate_legacy_vault(dir, candidates));
  EXPECT_FALSE(vault_exists(dir));
}

}  // namespace
}  // namespace vault::core
