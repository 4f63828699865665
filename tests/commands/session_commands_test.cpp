/*
 * Runs the session commands by name through a test application and checks the exact reply text,
 * the vault file on disk and the session held in memory. Time comes from a clock that the tests
 * advance by hand, so deadlines can be compared exactly. The race tests give the application one
 * blocking thread and occupy it with a gate: a command is sent, its job is seen in the queue, the
 * file or session is changed or a second command is queued, and only then is the gate released.
 * Where a test reads the session value directly, it holds the session mutex.
 */
#include "commands/session_commands.hpp"

#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "commands/app_fixture.hpp"
#include "core/vault_store.hpp"
#include "support/case_name.hpp"

namespace vault::commands {
namespace {

using namespace std::chrono_literals;
using test::AppFixture;
using test::change_args;
using test::OTHER_PASSWORD;
using test::PASSWORD;
using test::Reply;

// A command with nothing to return still succeeds with the JSON text null, not with an empty
// string.
const Reply NULL_REPLY{true, "null"};

// Joins the JSON by hand without escaping, so neither argument may contain a quote or a backslash.
// The replies are compared as text, which makes the order of the two keys part of what is tested.
Reply error_reply_of(std::string_view code, std::string_view message) {
  return Reply{false, "{\"code\":\"" + std::string(code) + "\",\"message\":\"" + std::string(message) + "\"}"};
}

const Reply LOCKED = error_reply_of("Locked", "Vault is locked.");
const Reply WRONG_PASSWORD = error_reply_of("WrongPasswordOrDamaged", "Wrong password, or the file is damaged.");

// Creates the data directory first, because a fixture that has made no vault may not have one yet.
// An existing file is replaced, and the stream is closed on return, so a command run afterwards
// reads the complete contents.
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What a vault-changing command does: change a copy, save it under the session's key, then
// let the copy replace the session's payload.
void save_clipboard_setting(AppFixture& fixture, std::uint8_t seconds) {
  // Held across both the save and the update of the session, so that a command running at the same
  // time cannot see the file and the session disagree.
  std::lock_guard lock(fixture.state->session.mutex);
  auto& session = *fixture.state->session.value;
  // Carries over only the version and the settings, so the saved file has no items. Use this
  // helper only on a vault without items.
  core::Payload copy;
  copy.v = session.payload.v;
  copy.settings = session.payload.settings;
  copy.settings.clipboard_clear_s = seconds;
  // The existing key, salt and costs are passed on, so the current password still opens the file.
  // A failed save returns here, before the session is touched.
  ASSERT_TRUE(core::save_vault(fixture.state->data_dir, copy, session.vault_key, session.salt, session.kdf));
  session.payload.settings = copy.settings;
}

// Needs an existing session, open or expired. It takes the session mutex itself, so the tests call
// it while they do not hold that lock.
std::uint8_t session_clipboard_setting(AppFixture& fixture) {
  std::lock_guard lock(fixture.state->session.mutex);
  return fixture.state->session.value->payload.settings.clipboard_clear_s;
}

// Returns the monotonic deadline. Like the helper above, it needs a session to be present and
// takes the mutex for the read.
core::Clock::MonotonicTime session_deadline(AppFixture& fixture) {
  std::lock_guard lock(fixture.state->session.mutex);
  return fixture.state->session.value->deadline;
}

// ---- vault_status ----

TEST(VaultStatus, ReportsFileAndSessionAndNeverTakesAnExpiredSessionOut) {
  AppFixture fixture;
  EXPECT_EQ(fixture.call("vault_status"), (Reply{true, "{\"exists\":false,\"unlocked\":false}"}));
  fixture.create_vault();
  EXPECT_EQ(fixture.call("vault_status"), (Reply{true, "{\"exists\":true,\"unlocked\":true}"}));
  fixture.clock->advance(300s);  // the default 5 minutes
  // The session was created with a deadline 300 s ahead, so the clock now stands exactly on it.
  // That instant already counts as expired.
  EXPECT_EQ(fixture.call("vault_status"), (Reply{true, "{\"exists\":true,\"unlocked\":false}"}));
  // The status is only a report: the expired session stays in place and no event is sent. Removing
  // it is left to commands such as change_password and activity.
  EXPECT_TRUE(fixture.has_session());
  EXPECT_EQ(fixture.locked_events(), 0u);
}

// ---- create_vault ----

struct PasswordLength {
  const char* name;
  std::string password;
  bool vault_exists;
  Reply reply;
};

class CreateVaultPassword : public ::testing::TestWithParam<PasswordLength> {};

// The length rule comes before the check for an existing vault: eleven characters give the length
// error even when a vault is already there.
TEST_P(CreateVaultPassword, LengthIsCountedInCharactersAndCheckedFirst) {
  AppFixture fixture;
  if (GetParam().vault_exists) fixture.create_vault();
  const auto before = fixture.vault_bytes();
  EXPECT_EQ(fixture.call("create_vault", AppFixture::password_args(GetParam().password)), GetParam().reply);
  // Compared only when a vault was there beforehand, since a successful creation is meant to
  // change the file.
  if (GetParam().vault_exists) {
    EXPECT_EQ(fixture.vault_bytes(), before);
  }
}

const Reply TOO_SHORT = error_reply_of("Invalid", "Master password must be at least 12 characters.");

// The two-byte cases separate characters from bytes: eleven of them make 22 bytes, which a byte
// count would accept, yet they are refused, while twelve pass. The case with spaces passes only if
// they are not trimmed, as one character would be left.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreateVaultPassword,
    ::testing::Values(PasswordLength{"ElevenCharacters", "abcdefghijk", false, TOO_SHORT},
                      PasswordLength{"TwelveCharacters", "abcdefghijkl", false, NULL_REPLY},
                      PasswordLength{"TwelveTwoByteCharacters", "üüüüüüüüüüüü", false, NULL_REPLY},
                      PasswordLength{"ElevenTwoByteCharactersAre22Bytes", "üüüüüüüüüüü", false, TOO_SHORT},
                      PasswordLength{"SpacesCount", "           x", false, NULL_REPLY},
                      PasswordLength{"ShortWinsOverExistingVault", "abcdefghijk", true, TOO_SHORT},
                      PasswordLength{"ExistingVault", "abcdefghijkl", true,
                                     error_reply_of("VaultExists", "A vault already exists.")}),
    vault::test::CaseName{});

TEST(CreateVault, WritesANewVaultAndOpensItsSession) {
  AppFixture fixture;
  fixture.create_vault();
  const auto header = fixture.vault_header();
  EXPECT_EQ(header.kdf, test::CHEAP_KDF);
  // Held to the end of the test, because the reference below points into the shared session.
  std::lock_guard lock(fixture.state->session.mutex);
  const auto& session = *fixture.state->session.value;
  // The session must keep the salt that is in the file, because later saves write the session's
  // salt back together with its key.
  EXPECT_EQ(session.salt, header.salt);
  EXPECT_EQ(session.payload.settings, core::default_settings());
  EXPECT_TRUE(session.payload.items.empty());
  // The clock has not moved since the creation, so the deadline is exactly the default five
  // minutes from now.
  EXPECT_EQ(session.deadline, fixture.clock->monotonic_now() + 300s);
}

TEST(CreateVault, AVaultThatAppearsDuringTheDerivationIsNeverOverwritten) {
  // With a single blocking thread, one gate holds up the whole pool, and the key derivation cannot
  // start before the release.
  AppFixture fixture(test::CHEAP_KDF, /*blocking_threads=*/1);
  // A second fixture supplies a real vault file under another password, so an overwrite would show
  // up in the byte comparison.
  AppFixture other;  // makes the vault that lands first
  other.create_vault(OTHER_PASSWORD);
  const auto theirs = other.vault_bytes();

  AppFixture::BlockingGate gate(fixture, 1);
  auto creating = fixture.send("create_vault", AppFixture::password_args(PASSWORD));
  // Waiting for the queued job fixes the order: the command was sent while no file existed, and
  // the file appears before the derivation runs. The refusal therefore has to come from a check
  // made after the derivation.
  gate.queued(1);
  write_file(core::vault_file_path(fixture.state->data_dir), std::vector<std::uint8_t>(theirs.begin(), theirs.end()));
  gate.release();

  EXPECT_EQ(AppFixture::wait(creating), error_reply_of("VaultExists", "A vault already exists."));
  EXPECT_EQ(fixture.vault_bytes(), theirs);
  // A creation that loses the race must not leave a session behind, since its key would not belong
  // to the file on disk.
  EXPECT_FALSE(fixture.has_session());
}

// ---- unlock ----

TEST(Unlock, WithoutAVaultFails) {
  AppFixture fixture;
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(PASSWORD)), error_reply_of("NoVault", "No vault found."));
}

struct ShortFile {
  const char* name;
  std::size_t size;
  Reply reply;
};

class UnlockShortFile : public ::testing::TestWithParam<ShortFile> {};

// Starts from a correctly encoded header and cuts or zero-fills it to the wanted size, so the
// refusal is due to the length and not to a malformed header.
TEST_P(UnlockShortFile, IsRefusedWithItsSizeMessage) {
  AppFixture fixture;
  core::VaultHeader header;
  header.kdf = test::CHEAP_KDF;
  const auto encoded = core::encode_vault_header(header);
  std::vector<std::uint8_t> bytes(encoded.begin(), encoded.end());
  bytes.resize(GetParam().size, 0);
  write_file(core::vault_file_path(fixture.state->data_dir), bytes);
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(PASSWORD)), GetParam().reply);
  EXPECT_FALSE(fixture.has_session());
}

// The cases sit on both sides of the header's length. 58 bytes cut off its last byte and give one
// message; 59 are the bare header and 74 are the header plus 15 zero bytes, and both give the
// other.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnlockShortFile,
    ::testing::Values(ShortFile{"FiftyEightBytes", 58, error_reply_of("Corrupt", "Invalid vault file size.")},
                      ShortFile{"HeaderOnly", 59, error_reply_of("Corrupt", "File is too small to be a valid vault.")},
                      ShortFile{"SeventyFourBytes", 74,
                                error_reply_of("Corrupt", "File is too small to be a valid vault.")}),
    vault::test::CaseName{});

TEST(Unlock, WrongPasswordKeepsTheOpenSessionAndTheRightOneReplacesIt) {
  AppFixture fixture;
  fixture.create_vault();
  const auto first_deadline = session_deadline(fixture);
  // Time has to pass here, or a renewed deadline would equal the old one and the checks below
  // could not tell them apart.
  fixture.clock->advance(60s);
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(OTHER_PASSWORD)), WRONG_PASSWORD);
  EXPECT_EQ(session_deadline(fixture), first_deadline);
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(PASSWORD)), NULL_REPLY);
  // The new session counts its 300 s from the second unlock, which is 60 s after the first session
  // was made.
  EXPECT_EQ(session_deadline(fixture), first_deadline + 60s);
  EXPECT_EQ(fixture.call("vault_status"), (Reply{true, "{\"exists\":true,\"unlocked\":true}"}));
}

// Spaces around a password are part of it. The trimmed form has to fail, which shows that neither
// creation nor unlocking strips them.
TEST(Unlock, PasswordIsUsedExactlyAsGiven) {
  AppFixture fixture;
  fixture.create_vault(" padded password ");
  ASSERT_EQ(fixture.call("lock"), NULL_REPLY);
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args("padded password")), WRONG_PASSWORD);
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(" padded password ")), NULL_REPLY);
}

// The unlock has to take the payload from the file as it stands after the derivation. Contents
// read earlier would bring back the default of 20 seconds instead of 90.
TEST(Unlock, AChangeSavedDuringTheDerivationIsInTheNewSession) {
  AppFixture fixture(test::CHEAP_KDF, /*blocking_threads=*/1);
  fixture.create_vault();
  AppFixture::BlockingGate gate(fixture, 1);
  auto unlocking = fixture.send("unlock", AppFixture::password_args(PASSWORD));
  gate.queued(1);
  // This takes the session mutex while the unlock is waiting, so the test would hang if the
  // command held that mutex during its derivation.
  save_clipboard_setting(fixture, 90);
  gate.release();
  EXPECT_EQ(AppFixture::wait(unlocking), NULL_REPLY);
  EXPECT_EQ(session_clipboard_setting(fixture), 90);
}

TEST(Unlock, AVaultReKeyedDuringTheDerivationIsNotOpenedWithTheOldPassword) {
  AppFixture fixture(test::CHEAP_KDF, /*blocking_threads=*/1);
  fixture.create_vault();
  // Declared outside the block because its result is collected after the gate has been destroyed.
  std::future<Reply> unlocking;
  {
    AppFixture::BlockingGate gate(fixture, 1);
    unlocking = fixture.send("unlock", AppFixture::password_args(PASSWORD));
    gate.queued(1);
    auto changing = fixture.send("change_password", change_args(PASSWORD, OTHER_PASSWORD));
    // Both jobs are in the queue before either can run, so the two commands really overlap.
    gate.queued(2);
    gate.release();
    EXPECT_EQ(AppFixture::wait(changing), NULL_REPLY);
  }
  const Reply unlocked = AppFixture::wait(unlocking);
  // Either the unlock came first (and the change re-keyed its session) or it found the new
  // file; in no case may the open session hold a key that does not open the file.
  EXPECT_TRUE(unlocked == NULL_REPLY || unlocked == WRONG_PASSWORD) << unlocked.json;
  std::lock_guard lock(fixture.state->session.mutex);
  // A session must exist after either outcome: a refused unlock leaves the earlier one open, and a
  // successful one replaces it.
  ASSERT_TRUE(fixture.state->session.value);
  EXPECT_TRUE(core::open_vault(fixture.vault_bytes(), fixture.state->session.value->vault_key));
}

// ---- lock ----

TEST(Lock, WipesTheSessionClearsOwnCopyAndAlwaysSendsTheEvent) {
  AppFixture fixture;
  // Locking without a session is not an error, and the event is sent all the same.
  EXPECT_EQ(fixture.call("lock"), NULL_REPLY);
  EXPECT_EQ(fixture.locked_events(), 1u);

  fixture.create_vault();
  ASSERT_TRUE(commands::copy_with_auto_clear(fixture.state->clipboard, fixture.app.clipboard_access(*fixture.state),
                                          "copied secret", 20));
  // Follows the copy at once, long before its 20 seconds are over, so it is the lock that empties
  // the clipboard and not the timed clearing.
  EXPECT_EQ(fixture.call("lock"), NULL_REPLY);
  EXPECT_FALSE(fixture.has_session());
  EXPECT_FALSE(fixture.clipboard.content());
  EXPECT_EQ(fixture.locked_events(), 2u);
  EXPECT_EQ(fixture.call("vault_status"), (Reply{true, "{\"exists\":true,\"unlocked\":false}"}));
}

// Locking may clear only what the application itself put on the clipboard. Once the user has
// copied something else, that text has to survive.
TEST(Lock, LeavesTheUsersOwnClipboard) {
  AppFixture fixture;
  fixture.create_vault();
  ASSERT_TRUE(commands::copy_with_auto_clear(fixture.state->clipboard, fixture.app.clipboard_access(*fixture.state),
                                          "copied secret", 20));
  fixture.clipboard.user_copies("mine");
  EXPECT_EQ(fixture.call("lock"), NULL_REPLY);
  ASSERT_TRUE(fixture.clipboard.content());
  EXPECT_EQ(fixture.clipboard.content()->text.view(), "mine");
}

// ---- change_password ----

TEST(ChangePassword, NewPasswordLengthIsCheckedBeforeTheSession) {
  // There is no vault in this test. Eleven characters stop at the length check, twelve get past it
  // and meet the missing session. The current password "x" draws no length error, and no event is
  // sent because there was no session to end.
  AppFixture fixture;
  EXPECT_EQ(fixture.call("change_password", change_args("x", "abcdefghijk")),
            error_reply_of("Invalid", "New master password must be at least 12 characters."));
  EXPECT_EQ(fixture.call("change_password", change_args("x", "abcdefghijkl")), LOCKED);
  EXPECT_EQ(fixture.locked_events(), 0u);
}

TEST(ChangePassword, OnAnExpiredSessionLocksAndSendsTheEvent) {
  AppFixture fixture;
  fixture.create_vault();
  fixture.clock->advance(300s);
  // Unlike vault_status, this command removes the expired session when it finds it, and that
  // removal sends the one event.
  EXPECT_EQ(fixture.call("change_password", change_args(PASSWORD, OTHER_PASSWORD)), LOCKED);
  EXPECT_FALSE(fixture.has_session());
  EXPECT_EQ(fixture.locked_events(), 1u);
}

TEST(ChangePassword, WrongCurrentChangesNothing) {
  AppFixture fixture;
  fixture.create_vault();
  const auto before = fixture.vault_bytes();
  const auto deadline = session_deadline(fixture);
  // Moves the clock so that a deadline renewed by mistake would differ from the saved one.
  fixture.clock->advance(10s);
  // The new password is long enough, so the refusal comes from the wrong current password and not
  // from the length check.
  EXPECT_EQ(fixture.call("change_password", change_args(OTHER_PASSWORD, "a third long password")), WRONG_PASSWORD);
  EXPECT_EQ(fixture.vault_bytes(), before);
  EXPECT_EQ(session_deadline(fixture), deadline);
  ASSERT_EQ(fixture.call("lock"), NULL_REPLY);
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(PASSWORD)), NULL_REPLY);
}

TEST(ChangePassword, ReKeysFileAndSessionAndMovesTheDeadlines) {
  AppFixture fixture;
  fixture.create_vault();
  // A value other than the default, so the last check can tell a payload that was carried over
  // from a fresh one.
  save_clipboard_setting(fixture, 60);
  const auto old_salt = fixture.vault_header().salt;
  fixture.clock->advance(30s);
  EXPECT_EQ(fixture.call("change_password", change_args(PASSWORD, OTHER_PASSWORD)), NULL_REPLY);
  const auto header = fixture.vault_header();
  EXPECT_NE(header.salt, old_salt);
  EXPECT_EQ(session_deadline(fixture), fixture.clock->monotonic_now() + 300s);
  {
    // The block gives the mutex back before the next command runs, since locking has to reach the
    // same session.
    std::lock_guard lock(fixture.state->session.mutex);
    EXPECT_EQ(fixture.state->session.value->salt, header.salt);
  }
  ASSERT_EQ(fixture.call("lock"), NULL_REPLY);
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(PASSWORD)), WRONG_PASSWORD);
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(OTHER_PASSWORD)), NULL_REPLY);
  // Read after a lock and a fresh unlock, so the value comes from the re-encrypted file and not
  // from the old session.
  EXPECT_EQ(session_clipboard_setting(fixture), 60);
}

// An equal password is no shortcut: the new salt shows that the command still goes through the
// whole re-keying.
TEST(ChangePassword, SameNewPasswordIsAllowedAndStillDrawsANewSalt) {
  AppFixture fixture;
  fixture.create_vault();
  const auto old_salt = fixture.vault_header().salt;
  EXPECT_EQ(fixture.call("change_password", change_args(PASSWORD, PASSWORD)), NULL_REPLY);
  EXPECT_NE(fixture.vault_header().salt, old_salt);
}

// The one test at the default costs: every new key is derived under them.
TEST(ChangePassword, NewKeysUseTheDefaultCosts) {
  AppFixture fixture(core::DEFAULT_KDF_PARAMS);
  fixture.create_vault();
  // The numbers are written out instead of naming the constant, so a change to the default costs
  // makes this test fail.
  EXPECT_EQ(fixture.vault_header().kdf, (core::KdfParams{65536, 3, 4}));
  EXPECT_EQ(fixture.call("change_password", change_args(PASSWORD, OTHER_PASSWORD)), NULL_REPLY);
  EXPECT_EQ(fixture.vault_header().kdf, (core::KdfParams{65536, 3, 4}));
}

// The command has to re-encrypt the payload as it is after the derivations. A copy taken when the
// command started would undo the saved change, and the final unlock would show 20 instead of 90.
TEST(ChangePassword, AChangeSavedDuringTheDerivationsIsKeptUnderTheNewKey) {
  AppFixture fixture(test::CHEAP_KDF, /*blocking_threads=*/1);
  fixture.create_vault();
  AppFixture::BlockingGate gate(fixture, 1);
  auto changing = fixture.send("change_password", change_args(PASSWORD, OTHER_PASSWORD));
  gate.queued(1);
  save_clipboard_setting(fixture, 90);
  gate.release();
  EXPECT_EQ(AppFixture::wait(changing), NULL_REPLY);
  ASSERT_EQ(fixture.call("lock"), NULL_REPLY);
  ASSERT_EQ(fixture.call("unlock", AppFixture::password_args(OTHER_PASSWORD)), NULL_REPLY);
  EXPECT_EQ(session_clipboard_setting(fixture), 90);
}

TEST(ChangePassword, ASessionLockedDuringTheDerivationsIsNotReKeyedAndTheFileStays) {
  AppFixture fixture(test::CHEAP_KDF, /*blocking_threads=*/1);
  fixture.create_vault();
  const auto before = fixture.vault_bytes();
  AppFixture::BlockingGate gate(fixture, 1);
  auto changing = fixture.send("change_password", change_args(PASSWORD, OTHER_PASSWORD));
  gate.queued(1);
  // This call completes while the only blocking thread is occupied, so locking must not depend on
  // the blocking pool.
  ASSERT_EQ(fixture.call("lock"), NULL_REPLY);
  gate.release();
  // The session has to be looked up again after the derivations. Without that, the command would
  // write a file for a session that has ended.
  EXPECT_EQ(AppFixture::wait(changing), LOCKED);
  EXPECT_EQ(fixture.vault_bytes(), before);
  EXPECT_EQ(fixture.call("unlock", AppFixture::password_args(PASSWORD)), NULL_REPLY);
}

// Both commands name the same current password, so the one that finishes second holds a key that
// is no longer valid and has to fail.
TEST(ChangePassword, ASessionReKeyedMeanwhileIsNotReKeyedAgain) {
  AppFixture fixture(test::CHEAP_KDF, /*blocking_threads=*/1);
  fixture.create_vault();
  AppFixture::BlockingGate gate(fixture, 1);
  auto first = fixture.send("change_password", change_args(PASSWORD, OTHER_PASSWORD));
  gate.queued(1);
  auto second = fixture.send("change_password", change_args(PASSWORD, "a third long password"));
  gate.queued(2);
  gate.release();
  const Reply a = AppFixture::wait(first);
  const Reply b = AppFixture::wait(second);
  // Comparing the two results with != demands exactly one success, whichever command it is.
  EXPECT_TRUE((a == NULL_REPLY) != (b == NULL_REPLY)) << a.json << " / " << b.json;
  std::lock_guard lock(fixture.state->session.mutex);
  EXPECT_TRUE(core::open_vault(fixture.vault_bytes(), fixture.state->session.value->vault_key));
}

// ---- activity ----

TEST(Activity, MovesTheDeadlinesAtMostOnceInFifteenSeconds) {
  AppFixture fixture;
  fixture.create_vault();
  // The first call is accepted and starts the 15 s window. The deadline stays where creation put
  // it, because no time has passed.
  EXPECT_EQ(fixture.call("activity"), NULL_REPLY);
  const auto first = session_deadline(fixture);
  fixture.clock->advance(10s);
  EXPECT_EQ(fixture.call("activity"), NULL_REPLY);
  EXPECT_EQ(session_deadline(fixture), first);
  fixture.clock->advance(4s + 999ms);  // 14.999 s after the first
  // The calls at 10 s and 14.999 s are ignored but still answer null. They do not restart the
  // window, or the call at 15 s would be ignored too.
  EXPECT_EQ(fixture.call("activity"), NULL_REPLY);
  EXPECT_EQ(session_deadline(fixture), first);
  fixture.clock->advance(1ms);  // 15 s
  EXPECT_EQ(fixture.call("activity"), NULL_REPLY);
  EXPECT_EQ(session_deadline(fixture), first + 15s);
}

TEST(Activity, OnAnExpiredSessionLocksOnceThenIsThrottled) {
  AppFixture fixture;
  fixture.create_vault();
  fixture.clock->advance(300s);
  EXPECT_EQ(fixture.call("activity"), LOCKED);
  EXPECT_FALSE(fixture.has_session());
  EXPECT_EQ(fixture.locked_events(), 1u);
  fixture.clock->advance(5s);
  // Only 5 s after the call that locked, this one falls inside the 15 s window, so it answers null
  // and sends no second event.
  EXPECT_EQ(fixture.call("activity"), NULL_REPLY);
  EXPECT_EQ(fixture.locked_events(), 1u);
}

// With no session at all, activity answers null, whereas an expired session gives the locked error
// once.
TEST(Activity, WhileLockedRepliesNull) {
  AppFixture fixture;
  EXPECT_EQ(fixture.call("activity"), NULL_REPLY);
  EXPECT_EQ(fixture.locked_events(), 0u);
}

// ---- the blocking pool ----

TEST(BlockingPool, AJobThatEndsAbnormallyGivesIoWithThePoolsDescription) {
  TaskPools pools(1, 1);
  // The return type is spelled out because the body only throws, and the lambda would otherwise be
  // deduced to return void. The exception must come back as an error value that carries its text,
  // not reach the caller as a throw.
  auto result = pools.run_blocking([]() -> core::Result<int> { throw std::runtime_error("out of threads"); });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            (core::AppError{core::ErrorCode::Io, "The background task ended abnormally: out of threads"}));
}

}  // namespace
}  // namespace vault::commands
