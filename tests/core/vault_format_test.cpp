/*
 * Covers a vault file from its header bytes to the opened payload. The header tests fix the byte
 * layout and damage one sound header to see which check answers first. The key tests cover what a
 * password, a salt and the costs derive to. The SealOpenTest tests then join the parts: a payload
 * is sealed under a key, the file is changed or kept, and open_vault must return the payload or
 * one exact error. Opening goes through size, header, authentication, parsing and validation in
 * that order, and the expected messages depend on it.
 */
#include "core/vault_format.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/sample_payloads.hpp"
#include "crypto/random.hpp"
#include "support/cheap_kdf.hpp"
#include "support/release_tracker.hpp"
#include "support/vectors.hpp"
#include "support/case_name.hpp"

namespace vault::core {
namespace {

using test::from_hex;
using test::to_hex;

using test::CHEAP_KDF;

VaultKey random_key() {
  VaultKey key;
  crypto::random_bytes(key.span());
  return key;
}

// Bytes A0 to AF: each differs from its neighbours, so a shifted or reversed salt would show up in
// the encoded header.
Salt fixed_salt() {
  Salt salt{};
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(0xA0 + i);
  return salt;
}

// The starting point for the damage tests: its costs lie within the accepted bounds, so whatever
// error a case gets comes from its own change. The nonce counts from 0 to 23, which makes its
// place visible too.
std::vector<std::uint8_t> sound_header_bytes() {
  VaultHeader header;
  header.kdf = {65536, 3, 4};
  header.salt = fixed_salt();
  for (std::size_t i = 0; i < header.nonce.size(); ++i) header.nonce[i] = static_cast<std::uint8_t>(i);
  const HeaderBytes bytes = encode_vault_header(header);
  return {bytes.begin(), bytes.end()};
}

// Writes the lowest byte first, so 8191 (0x1FFF) becomes FF 1F 00 00. The four bytes from `at` on
// must already exist, as the vector is not grown.
void put_u32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> to_vector(const crypto::SecretBytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(VaultHeaderTest, EncodesTheFixedLittleEndianLayout) {
  // The offsets used throughout these tests follow from this layout: version at 4, KDF id at 5,
  // memory at 6, passes at 10, lanes at 14, salt at 18, AEAD id at 34 and nonce at 35, 59 bytes in
  // all. 65536 is 0x00010000 and so appears as 00 00 01 00.
  EXPECT_EQ(to_hex(sound_header_bytes().data(), VAULT_HEADER_BYTES),
            "5a495a41"                                          // "ZIZA"
            "01"                                                // format version
            "01"                                                // Argon2id
            "00000100"                                          // 65536 KiB
            "03000000"                                          // 3 passes
            "04000000"                                          // 4 lanes
            "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"                  // salt
            "01"                                                // XChaCha20-Poly1305
            "000102030405060708090a0b0c0d0e0f1011121314151617"  // nonce
  );
}

TEST(VaultHeaderTest, ParsesWhatWasEncodedAndIgnoresTrailingBytes) {
  auto bytes = sound_header_bytes();
  // A real file goes on after its header, so the parser has to accept more than 59 bytes.
  bytes.push_back(0xFF);
  const auto header = parse_vault_header(bytes);
  ASSERT_TRUE(header) << header.error().message;
  EXPECT_EQ(header->magic, VAULT_MAGIC);
  EXPECT_EQ(header->kdf, (KdfParams{65536, 3, 4}));
  EXPECT_EQ(header->salt, fixed_salt());
  // The last nonce byte, which proves that the nonce is read to its end.
  EXPECT_EQ(header->nonce[23], 23);
  EXPECT_EQ(encode_vault_header(*header), encode_vault_header(*parse_vault_header(sound_header_bytes())));
}

struct HeaderCase {
  std::string name;
  // Edits a sound header in place. It may also shorten it, as the first two cases do.
  std::function<void(std::vector<std::uint8_t>&)> change;
  std::optional<AppError> error;  // absent: the header is accepted
};

class VaultHeaderCheckTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(VaultHeaderCheckTest, FirstFailingCheckDecides) {
  auto bytes = sound_header_bytes();
  // Must come before parsing, as each case is defined by its damage to the sound bytes.
  GetParam().change(bytes);
  const auto header = parse_vault_header(bytes);
  if (GetParam().error) {
    ASSERT_FALSE(header);
    EXPECT_EQ(header.error(), *GetParam().error);
  } else {
    EXPECT_TRUE(header) << header.error().message;
  }
}

// Returns an optional so that a case can pass it straight on as its expected error, next to
// std::nullopt for acceptance.
auto corrupt(std::string message) { return std::optional(AppError{ErrorCode::Corrupt, std::move(message)}); }
auto unsupported(std::string message) { return std::optional(AppError{ErrorCode::Unsupported, std::move(message)}); }
// Here and in the next two helpers the number is captured by value, because the edit runs after
// the helper has returned.
auto memory(std::uint32_t kib) {
  return [kib](std::vector<std::uint8_t>& b) { put_u32(b, 6, kib); };
}
auto passes(std::uint32_t n) {
  return [n](std::vector<std::uint8_t>& b) { put_u32(b, 10, n); };
}
auto lanes(std::uint32_t n) {
  return [n](std::vector<std::uint8_t>& b) { put_u32(b, 14, n); };
}

// Checks run in the order of the layout: length, magic, version, KDF id, memory, passes, lanes,
// AEAD id. Both ends of each cost range are tried from inside and outside: 8192 to 1048576 KiB, 1
// to 10 passes, 1 to 16 lanes. The value 0x01000000 is stored as 00 00 00 01, which a big-endian
// reader would take for one lane and accept; the expected 16777216 rules that out.
INSTANTIATE_TEST_SUITE_P(
    Checks, VaultHeaderCheckTest,
    ::testing::Values(
        HeaderCase{"empty", [](auto& b) { b.clear(); }, corrupt("File is too short for header.")},
        HeaderCase{"58_bytes", [](auto& b) { b.pop_back(); }, corrupt("File is too short for header.")},
        HeaderCase{"lower_case_magic", [](auto& b) { b[3] = 'a'; }, corrupt("Invalid file magic. Not a Vault file.")},
        HeaderCase{"magic_and_version_wrong_reports_magic",
                   [](auto& b) {
                     b[0] = 'X';
                     b[4] = 2;
                   },
                   corrupt("Invalid file magic. Not a Vault file.")},
        HeaderCase{"version_2", [](auto& b) { b[4] = 2; }, unsupported("Unsupported format version 2.")},
        HeaderCase{"version_0", [](auto& b) { b[4] = 0; }, unsupported("Unsupported format version 0.")},
        HeaderCase{"version_and_kdf_wrong_reports_version",
                   [](auto& b) {
                     // Both bytes hold unsupported values, and the version has to be named because
                     // it decides what the rest of the header means.
                     b[4] = 255;
                     b[5] = 2;
                   },
                   unsupported("Unsupported format version 255.")},
        HeaderCase{"kdf_id_2", [](auto& b) { b[5] = 2; }, unsupported("Unsupported KDF id 2.")},
        HeaderCase{"memory_8191", memory(8191), corrupt("Memory parameter out of bounds: 8191 KiB.")},
        HeaderCase{"memory_8192", memory(8192), std::nullopt},
        HeaderCase{"memory_1048576", memory(1048576), std::nullopt},
        HeaderCase{"memory_1048577", memory(1048577), corrupt("Memory parameter out of bounds: 1048577 KiB.")},
        HeaderCase{"memory_max_u32", memory(0xFFFFFFFF), corrupt("Memory parameter out of bounds: 4294967295 KiB.")},
        HeaderCase{"memory_before_passes",
                   [](auto& b) {
                     // Zero is out of bounds for both costs, so the message shows that memory is
                     // looked at first.
                     put_u32(b, 6, 0);
                     put_u32(b, 10, 0);
                   },
                   corrupt("Memory parameter out of bounds: 0 KiB.")},
        HeaderCase{"passes_0", passes(0), corrupt("Passes parameter out of bounds: 0.")},
        HeaderCase{"passes_1", passes(1), std::nullopt},
        HeaderCase{"passes_10", passes(10), std::nullopt},
        HeaderCase{"passes_11", passes(11), corrupt("Passes parameter out of bounds: 11.")},
        HeaderCase{"lanes_0", lanes(0), corrupt("Lanes parameter out of bounds: 0.")},
        HeaderCase{"lanes_1", lanes(1), std::nullopt},
        HeaderCase{"lanes_16", lanes(16), std::nullopt},
        HeaderCase{"lanes_17", lanes(17), corrupt("Lanes parameter out of bounds: 17.")},
        HeaderCase{"lanes_big_endian_1", lanes(0x01000000), corrupt("Lanes parameter out of bounds: 16777216.")},
        HeaderCase{"lanes_before_aead",
                   [](auto& b) {
                     // 17 lanes is one too many and AEAD id 2 is unknown; the lanes stand earlier
                     // in the header and are reported.
                     put_u32(b, 14, 17);
                     b[34] = 2;
                   },
                   corrupt("Lanes parameter out of bounds: 17.")},
        HeaderCase{"aead_id_0", [](auto& b) { b[34] = 0; }, unsupported("Unsupported AEAD id 0.")},
        HeaderCase{"aead_id_2", [](auto& b) { b[34] = 2; }, unsupported("Unsupported AEAD id 2.")},
        HeaderCase{"one_gib_ten_passes_is_legal",
                   [](auto& b) {
                     // Each cost is at its upper bound, and the header still passes: the bounds
                     // are applied one by one, with no limit on their product.
                     put_u32(b, 6, 1048576);
                     put_u32(b, 10, 10);
                     put_u32(b, 14, 16);
                   },
                   std::nullopt}),
    vault::test::CaseName{});

TEST(DeriveKeyTest, SamePasswordSaltAndCostsRepeatAndEachInputMatters) {
  const SecretString password("correct horse battery staple");
  const auto key = derive_key(password, fixed_salt(), CHEAP_KDF);
  ASSERT_TRUE(key) << key.error().message;
  // Deriving again from equal inputs has to give the same key, or a vault could not be opened with
  // its password later.
  EXPECT_TRUE(derive_key(password, fixed_salt(), CHEAP_KDF)->equals(*key));

  Salt other_salt = fixed_salt();
  // Flips a single bit, turning the first salt byte from A0 into A1.
  other_salt[0] ^= 1;
  EXPECT_FALSE(derive_key(password, other_salt, CHEAP_KDF)->equals(*key));
  // The password's bytes are taken as they stand: no trimming, no normalisation.
  EXPECT_FALSE(derive_key(SecretString("correct horse battery staple "), fixed_salt(), CHEAP_KDF)->equals(*key));
  // These two calls differ from each other in passes and lanes, and neither may match the key from
  // the cheap costs.
  EXPECT_FALSE(derive_key(password, fixed_salt(), KdfParams{8192, 2, 1})->equals(*key));
  EXPECT_FALSE(derive_key(password, fixed_salt(), KdfParams{8192, 1, 2})->equals(*key));
}

TEST(DeriveKeyTest, CostsArgonRefusesAreCorruptWithItsDescription) {
  const SecretString password("pw");
  // Calling derive_key directly skips the bounds of the header parser, so Argon2's own limits
  // answer. Its minimum is 8 KiB per lane, and 4 KiB is below that.
  EXPECT_EQ(derive_key(password, fixed_salt(), KdfParams{4, 1, 1}).error(),
            (AppError{ErrorCode::Corrupt, "Argon2 params invalid: Memory cost is too small"}));
  EXPECT_EQ(derive_key(password, fixed_salt(), KdfParams{8192, 0, 1}).error(),
            (AppError{ErrorCode::Corrupt, "Argon2 params invalid: Time cost is too small"}));
  EXPECT_EQ(derive_key(password, fixed_salt(), KdfParams{8192, 1, 0}).error(),
            (AppError{ErrorCode::Corrupt, "Argon2 params invalid: Too few lanes"}));
}

// The one derivation at the real costs: threaded and single-threaded agree.
TEST(DeriveKeyTest, DefaultCostsDeriveTheSameKeyOnOneThreadAsOnMany) {
  // Pins the defaults, which sound_header_bytes repeats as plain numbers.
  EXPECT_EQ(DEFAULT_KDF_PARAMS, (KdfParams{65536, 3, 4}));
  const SecretString password("master password 1");
  const auto threaded = derive_key(password, fixed_salt(), DEFAULT_KDF_PARAMS);
  ASSERT_TRUE(threaded) << threaded.error().message;
  // The parameters still say four lanes; just the number of threads that work on them drops to
  // one. Lanes are part of what Argon2 computes, threads are not, so the keys must be equal.
  const auto single = derive_key_on_threads(password, fixed_salt(), DEFAULT_KDF_PARAMS, 1);
  ASSERT_TRUE(single) << single.error().message;
  EXPECT_TRUE(threaded->equals(*single));
}

// GoogleTest builds a new fixture for each test, so each one gets its own random key, and files
// sealed within one test share it.
class SealOpenTest : public ::testing::Test {
 protected:
  VaultKey key = random_key();

  // Uses EXPECT because ASSERT needs a function returning void. After a failure the test goes on
  // with an empty buffer.
  crypto::SecretBytes seal(const Payload& payload) {
    auto sealed = seal_vault(payload, key, fixed_salt(), CHEAP_KDF);
    EXPECT_TRUE(sealed) << sealed.error().message;
    return sealed ? std::move(*sealed) : crypto::SecretBytes{};
  }

  void expect_round_trip(const Payload& payload) {
    const auto sealed = seal(payload);
    const std::string json = test::payload_json(payload);
    // The file is larger than its JSON by a fixed 75 bytes: the 59-byte header and the 16-byte
    // tag. The cipher adds no padding, so the size of the text can be read from the size of the
    // file.
    EXPECT_EQ(sealed.size(), MIN_VAULT_FILE_BYTES + json.size());
    const auto opened = open_vault(sealed, key);
    ASSERT_TRUE(opened) << opened.error().message;
    // Payloads are compared through their JSON text, which covers all that is written to the file.
    EXPECT_EQ(test::payload_json(opened->payload), json);
    EXPECT_EQ(opened->header.kdf, CHEAP_KDF);
    EXPECT_EQ(opened->header.salt, fixed_salt());
    EXPECT_EQ(encode_vault_header(opened->header), *parse_vault_header(sealed).transform(encode_vault_header));
  }
};

// 10'000 logins is the largest number of items that validation accepts, and opening validates.
TEST_F(SealOpenTest, EmptySmallAndFullPayloadsOpenToWhatWasSealed) {
  expect_round_trip(Payload{});
  expect_round_trip(test::mixed_payload());
  expect_round_trip(test::logins_payload(10'000));
}

TEST_F(SealOpenTest, EachSealDrawsANewNonceAndBothFilesOpen) {
  const Payload payload = test::mixed_payload();
  const auto first = seal(payload);
  const auto second = seal(payload);
  ASSERT_EQ(first.size(), second.size());
  // Bytes 0 to 34 hold the fields before the nonce. Bytes 35 to 58 are the nonce, and the
  // encrypted text and tag begin at 59.
  EXPECT_TRUE(std::equal(first.begin(), first.begin() + 35, second.begin())) << "only the nonce may change";
  EXPECT_FALSE(std::equal(first.begin() + 35, first.begin() + 59, second.begin() + 35));
  // Equal plaintext under the same key still encrypts differently, because the nonce goes into the
  // key stream.
  EXPECT_FALSE(std::equal(first.begin() + 59, first.end(), second.begin() + 59));
  EXPECT_EQ(test::payload_json(open_vault(first, key)->payload), test::payload_json(open_vault(second, key)->payload));
}

TEST_F(SealOpenTest, EveryChangedByteIsRefusedWithTheHeaderMessageOrWrongPassword) {
  const auto sealed = to_vector(seal(test::mixed_payload()));
  for (std::uint8_t pattern : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
    for (std::size_t i = 0; i < sealed.size(); ++i) {
      auto changed = sealed;
      // None of the patterns is zero, so the byte really changes.
      changed[i] ^= pattern;
      const auto opened = open_vault(changed, key);
      ASSERT_FALSE(opened) << "byte " << i << " changed by " << int(pattern) << " still opened";
      const auto header = parse_vault_header(changed);
      // A changed header may still parse, for example with another salt byte. It is refused all
      // the same, as the header bytes are authenticated along with the text. Flipping the version
      // from 1 to 0, on the other hand, has to give the header's own message.
      const AppError expected = header ? wrong_password_error() : header.error();
      ASSERT_EQ(opened.error(), expected) << "byte " << i;
      if (i >= VAULT_HEADER_BYTES) {
        ASSERT_EQ(opened.error(), wrong_password_error());
      }
    }
  }
}

TEST_F(SealOpenTest, AnotherKeyIsWrongPasswordOrDamaged) {
  // A wrong key and a damaged file share one error, because a failed tag cannot tell them apart.
  const auto sealed = seal(test::mixed_payload());
  EXPECT_EQ(open_vault(sealed, random_key()).error(), wrong_password_error());
}

TEST_F(SealOpenTest, SizesAreCheckedBeforeTheHeader) {
  // One byte below the minimum of 75. The zeros are no valid magic either, so the size message
  // proves that the size is checked first.
  std::vector<std::uint8_t> short_file(74, 0);
  EXPECT_EQ(open_vault(short_file, key).error(), (AppError{ErrorCode::Corrupt, "File is too small to be a valid vault."}));

  auto at_limit = sound_header_bytes();
  // Filled up with zeros the file passes the size and header checks and fails at its tag, which is
  // how the test sees that 32 MiB is accepted.
  at_limit.resize(MAX_VAULT_FILE_BYTES, 0);
  EXPECT_EQ(open_vault(at_limit, key).error(), wrong_password_error()) << "exactly 32 MiB passes the size check";

  std::vector<std::uint8_t> over_limit(MAX_VAULT_FILE_BYTES + 1, 0);
  EXPECT_EQ(open_vault(over_limit, key).error(), (AppError{ErrorCode::Corrupt, "File exceeds 32 MiB size limit."}));

  auto bad_magic = sound_header_bytes();
  bad_magic[0] = 'X';
  // Exactly the minimum size, so the check moves on to the magic.
  bad_magic.resize(MIN_VAULT_FILE_BYTES, 0);
  EXPECT_EQ(open_vault(bad_magic, key).error(), (AppError{ErrorCode::Corrupt, "Invalid file magic. Not a Vault file."}));
}

TEST_F(SealOpenTest, SoundTagOverTextThatIsNoPayloadIsCorrupt) {
  // Builds a file by hand around arbitrary text. seal_vault writes a payload, so it could not
  // produce a file with a matching tag over broken JSON.
  auto seal_text = [&](std::string_view text) {
    auto header = parse_vault_header(sound_header_bytes());
    // Must happen before encoding: the encoded header is authenticated, and opening checks the tag
    // against the bytes in the file.
    header->kdf = CHEAP_KDF;
    const HeaderBytes header_bytes = encode_vault_header(*header);
    std::vector<std::uint8_t> file(header_bytes.begin(), header_bytes.end());
    // Makes room for the encrypted text, which is as long as the plain one, and for the tag behind
    // it.
    file.resize(VAULT_HEADER_BYTES + text.size() + crypto::TAG_BYTES);
    const std::span<const std::uint8_t> plain(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    EXPECT_TRUE(crypto::xchacha20poly1305_seal(std::span(file).subspan(VAULT_HEADER_BYTES), plain, header_bytes,
                                               header->nonce, key.span()));
    return file;
  };
  const AppError unreadable{ErrorCode::Corrupt, "Failed to parse decrypted vault payload."};
  const auto empty = seal_text("");
  EXPECT_EQ(empty.size(), MIN_VAULT_FILE_BYTES);
  EXPECT_EQ(open_vault(empty, key).error(), unreadable);
  EXPECT_EQ(open_vault(seal_text("[]"), key).error(), unreadable);
  // The settings are missing here, and in the next text "v" appears twice. Both are refused as
  // unreadable, before any validation message.
  EXPECT_EQ(open_vault(seal_text(R"({"v":1,"items":[]})"), key).error(), unreadable);
  EXPECT_EQ(open_vault(seal_text(R"({"v":1,"v":1,"items":[],"settings":{"auto_lock_min":5,"clipboard_clear_s":20}})"), key).error(),
            unreadable);
  // The counterpart to the refusals: the same hand-made framing opens with sound JSON, so the
  // errors above came from the text.
  EXPECT_TRUE(open_vault(seal_text(R"({"v":1,"items":[],"settings":{"auto_lock_min":5,"clipboard_clear_s":20}})"), key));
}

TEST_F(SealOpenTest, PayloadThatFailsValidationIsRefusedWithItsMessage) {
  // Sealing does not validate, so a payload with 7 minutes can be written. Opening is where it
  // gets refused, with the message of the validator.
  Payload bad_settings = test::mixed_payload();
  bad_settings.settings.auto_lock_min = 7;
  EXPECT_EQ(open_vault(seal(bad_settings), key).error(),
            (AppError{ErrorCode::Invalid, "auto_lock_min must be 1, 5, 15, 30, or 60."}));

  Payload version_2;
  version_2.v = 2;
  EXPECT_EQ(open_vault(seal(version_2), key).error(), (AppError{ErrorCode::Unsupported, "Unsupported payload version."}));
}

TEST_F(SealOpenTest, EveryPlaintextBufferIsZeroedBeforeRelease) {
  // Has to exist before the buffers it watches are released.
  test::ReleaseTracker tracker("correct horse");
  {
    // The inner block ends the life of the sealed and opened data, so that their memory has been
    // released by the time the tracker is asked.
    const auto sealed = seal(test::mixed_payload());
    const auto opened = open_vault(sealed, key);
    ASSERT_TRUE(opened);
    auto changed = to_vector(sealed);
    // Breaks the last byte of the tag, which brings the path of a failed opening under the same
    // watch.
    changed.back() ^= 1;
    EXPECT_FALSE(open_vault(changed, key));
  }
  // Without this the two checks below would also pass if nothing had been tracked at all.
  EXPECT_GT(tracker.released_blocks(), 0u);
  EXPECT_EQ(tracker.blocks_with_needle(), 0u);
  EXPECT_EQ(tracker.blocks_not_zero(), 0u);
}

TEST_F(SealOpenTest, FileSealedUnderItsOwnCostsOpensWithTheKeyDerivedFromItsHeader) {
  const SecretString password("a long master password");
  const auto derived = derive_key(password, fixed_salt(), CHEAP_KDF);
  ASSERT_TRUE(derived);
  const auto sealed = seal_vault(test::mixed_payload(), *derived, fixed_salt(), CHEAP_KDF);
  ASSERT_TRUE(sealed);
  const auto header = parse_vault_header(*sealed);
  ASSERT_TRUE(header);
  // Takes salt and costs from the parsed header, as an application has to when it knows just the
  // file and the password.
  const auto rederived = derive_key(password, header->salt, header->kdf);
  ASSERT_TRUE(rederived);
  EXPECT_TRUE(open_vault(*sealed, *rederived));
  // The passwords differ in the case of their last letter, which is enough for another key.
  EXPECT_EQ(open_vault(*sealed, *derive_key(SecretString("a long master passworD"), header->salt, header->kdf)).error(),
            wrong_password_error());
}

}  // namespace
}  // namespace vault::core
