/*
 * Tests the backup package format from both sides, parsing hand-made files and building new ones.
 * A package is an 8-byte magic, a version and a manifest length of four bytes each, the JSON
 * manifest, then the vault bytes up to the end of the file. Helpers assemble such files without
 * the code under test, and a table pairs each file with either the expected manifest and split
 * point or the exact error. Separate tests cover the 32 MiB limit, the round trip from build to
 * parse, truncation at every length and random damage.
 */
#include "tools/backup.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <variant>
#include <vector>
#include "support/case_name.hpp"

namespace vault::tools {
namespace {

using core::AppError;
using core::ErrorCode;
using Bytes = std::vector<std::uint8_t>;

// Key order and spacing matter, as the builder's output is compared with this text byte by byte.
// Its length of 122 is also the error offset in the cases with trailing text.
constexpr const char* MANIFEST =
    R"({"app":"Tarvokseal Portable Vault","backup_version":1,"app_compat_min":"1.0.0","created_at":1700000000123,"item_count":42})";

// A vault file stand-in: the magic, then counting bytes up to `size`.
Bytes vault_file(std::size_t size) {
  Bytes bytes(size);
  // A step of 7 runs through all 256 byte values before it repeats, so a split that is off by a
  // few bytes can't compare equal.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const char magic[] = "ZIZA";
  // Copies at most the four letters, without the closing NUL, and fewer when the file is shorter.
  // Size 0 is left out because data() may then be null.
  if (size > 0) std::memcpy(bytes.data(), magic, std::min<std::size_t>(size, 4));
  return bytes;
}

void put_u32(Bytes& out, std::uint32_t value) {
  // Lowest byte first: 65'537, which is 0x10001, becomes 01 00 01 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A package assembled by hand: magic, version, declared manifest length, manifest, vault.
Bytes package(std::uint32_t version, std::uint32_t declared_length, const std::string& manifest, std::size_t vault_size,
              const std::string& magic = "TARVOKBK") {
  Bytes out(magic.begin(), magic.end());
  put_u32(out, version);
  // Written as given and not checked against the manifest, so that a case can declare a length
  // that is wrong.
  put_u32(out, declared_length);
  out.insert(out.end(), manifest.begin(), manifest.end());
  const Bytes vault = vault_file(vault_size);
  out.insert(out.end(), vault.begin(), vault.end());
  return out;
}
Bytes package(const std::string& manifest, std::size_t vault_size) {
  // Declares the manifest's true length, which cases about the manifest's content or the vault's
  // size need to get past the bounds check.
  return package(1, static_cast<std::uint32_t>(manifest.size()), manifest, vault_size);
}

AppError corrupt(std::string message) { return AppError{ErrorCode::Corrupt, std::move(message)}; }
AppError bad_manifest(const std::string& reason) { return corrupt("Invalid backup manifest JSON: " + reason); }
// The table compares messages as well as codes, so a text changed in the parser has to change here
// too.
const AppError TOO_SMALL = corrupt("Backup package is too small.");
const AppError OUT_OF_BOUNDS = corrupt("Manifest length exceeds bounds.");
const AppError TRUNCATED = corrupt("Backup contains truncated vault payload.");
const AppError TOO_LARGE = corrupt("Backup contains vault payload exceeding 32 MiB limit.");
const AppError UNKNOWN_MAGIC = corrupt("Invalid backup format or unrecognized file magic.");

struct Accepted {
  BackupManifest manifest;
  std::size_t vault_offset;  // where the vault part starts in the file
};

struct ParseCase {
  const char* name;
  Bytes file;
  // The alternative held decides which half of the test runs: a split to compare or an error to
  // match.
  std::variant<Accepted, AppError> outcome;
};

const BackupManifest WRITTEN{"Tarvokseal Portable Vault", 1, "1.0.0", 1700000000123, 42};
// A bare vault file carries no manifest, so the parser has to supply this one, with zero for
// version, time and count.
const BackupManifest LEGACY{"Legacy Vault", 0, "1.0.0", 0, 0};
// 16 header bytes plus 122 of manifest, so the vault part starts at 138.
const std::size_t MANIFEST_END = 16 + std::strlen(MANIFEST);

class ParseBackupPackage : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseBackupPackage, ChecksInOrder) {
  const auto& c = GetParam();
  auto parsed = parse_backup_package(c.file);
  if (const auto* accepted = std::get_if<Accepted>(&c.outcome)) {
    // Must stop the test on a refusal, since the lines below read the parsed value.
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->manifest, accepted->manifest);
    // The comparison runs to the end of the file, so bytes lost at the tail fail it as well as a
    // wrong start.
    EXPECT_TRUE(std::equal(parsed->vault_bytes.begin(), parsed->vault_bytes.end(), c.file.begin() + accepted->vault_offset,
                           c.file.end()));
    EXPECT_EQ(parsed->vault_bytes.size(), c.file.size() - accepted->vault_offset);
  } else {
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().code, std::get<AppError>(c.outcome).code);
    EXPECT_EQ(parsed.error().message, std::get<AppError>(c.outcome).message);
  }
}

// GoogleTest finds this through the argument's namespace and prints the case name; without it, it
// would fall back to dumping the object's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

// Unknown keys are skipped and the manifest's own version is not examined.
const std::string OTHER_MANIFEST =
    " {\"extra\":{\"a\":[1]},\"app\":\"Other\",\"backup_version\":7,\"app_compat_min\":\"9\","
    "\"created_at\":-5,\"item_count\":18446744073709551615}\n";

Bytes first_bytes(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

std::string manifest_padded_to(std::size_t size) {
  std::string text = MANIFEST;
  // size must be at least the manifest's 122 bytes; below that the unsigned subtraction would wrap
  // to a huge count.
  text.append(size - text.size(), ' ');  // blanks after the value are allowed
  return text;
}

// Where a file breaks two rules, the earlier check must win: size, version, manifest length,
// manifest content, vault size. Version 2 with an impossible length reports the version, and a
// header alone reports the empty manifest, not the lacking vault. LengthPastTheEnd declares 200
// bytes where only 122 + 10 = 132 follow. In LengthLargest, adding the 16 header bytes in 32 bits
// would wrap to 15, yet it must still be out of bounds. The 75-byte minimum holds for packaged
// vaults only: a bare vault file is accepted from 16 bytes.
INSTANTIATE_TEST_SUITE_P(
    Backup, ParseBackupPackage,
    ::testing::Values(
        ParseCase{"Empty", Bytes{}, TOO_SMALL},
        ParseCase{"FifteenBytes", first_bytes(package(1, 0, "", 0), 15), TOO_SMALL},
        ParseCase{"SixteenBytesWithEmptyManifest", package(1, 0, "", 0),
                  bad_manifest("invalid JSON: The document is empty. at offset 0")},
        ParseCase{"VersionZero", package(0, 5, "", 0), AppError{ErrorCode::Unsupported, "Unsupported backup version: 0"}},
        ParseCase{"VersionTwoBeforeLengthCheck", package(2, 0xFFFFFFFFu, "", 0),
                  AppError{ErrorCode::Unsupported, "Unsupported backup version: 2"}},
        ParseCase{"VersionLargest", package(0xFFFFFFFFu, 0, "", 0),
                  AppError{ErrorCode::Unsupported, "Unsupported backup version: 4294967295"}},
        ParseCase{"LengthAboveLimit", package(1, 65'537, manifest_padded_to(65'537), 100), OUT_OF_BOUNDS},
        ParseCase{"LengthLargest", package(1, 0xFFFFFFFFu, MANIFEST, 100), OUT_OF_BOUNDS},
        ParseCase{"LengthPastTheEnd", package(1, 200, MANIFEST, 10), OUT_OF_BOUNDS},
        ParseCase{"LengthAtLimit", package(manifest_padded_to(65'536), 75), Accepted{WRITTEN, 16 + 65'536}},
        ParseCase{"ManifestFillsTheFile", package(MANIFEST, 0), TRUNCATED},
        ParseCase{"ManifestNotJson", package("{\"app\":", 100),
                  bad_manifest("invalid JSON: Invalid value. at offset 7")},
        ParseCase{"ManifestWithTrailingText", package(std::string(MANIFEST) + "x", 100),
                  bad_manifest("invalid JSON: The document root must not be followed by other values. at offset 122")},
        ParseCase{"ManifestWithANulAfterIt", package(std::string(MANIFEST) + std::string("\0x", 2), 100),
                  bad_manifest("invalid JSON: The document root must not be followed by other values. at offset 122")},
        ParseCase{"ManifestNotAnObject", package("[1,2]", 100),
                  bad_manifest("invalid type: an array, expected an object")},
        ParseCase{"ManifestWithInvalidUtf8", package("{\"app\":\"\xFF\"}", 100),
                  bad_manifest("invalid JSON: Invalid encoding in string. at offset 8")},
        ParseCase{"ManifestWithoutItemCount",
                  package(R"({"app":"x","backup_version":1,"app_compat_min":"1.0.0","created_at":0})", 100),
                  bad_manifest("missing field `item_count`")},
        ParseCase{"ManifestMissingSeveral", package(R"({"item_count":1,"backup_version":1})", 100),
                  bad_manifest("missing field `app`")},
        ParseCase{"ManifestRepeatedKey", package(std::string(MANIFEST).insert(1, R"("item_count":1,)"), 100),
                  bad_manifest("duplicate field `item_count`")},
        ParseCase{"ManifestFractionalTime",
                  package(R"({"app":"x","backup_version":1,"app_compat_min":"1","created_at":1.5,"item_count":1})", 100),
                  bad_manifest("invalid type for `created_at`: a number, expected an integer")},
        ParseCase{"ManifestVersionBeyond32Bits",
                  package(R"({"app":"x","backup_version":4294967296,"app_compat_min":"1","created_at":1,"item_count":1})", 100),
                  bad_manifest("invalid value for `backup_version`: integer out of range 0 to 4294967295")},
        ParseCase{"ManifestNegativeCount",
                  package(R"({"app":"x","backup_version":1,"app_compat_min":"1","created_at":1,"item_count":-1})", 100),
                  bad_manifest("invalid value for `item_count`: integer out of range 0 to 18446744073709551615")},
        ParseCase{"ManifestAppNotText",
                  package(R"({"app":5,"backup_version":1,"app_compat_min":"1","created_at":1,"item_count":1})", 100),
                  bad_manifest("invalid type for `app`: an integer, expected a string")},
        ParseCase{"ManifestExtraKeyAndOtherVersionAccepted",
                  package(OTHER_MANIFEST, 75), Accepted{BackupManifest{"Other", 7, "9", -5, UINT64_MAX}, 16 + OTHER_MANIFEST.size()}},
        ParseCase{"VaultPartOf74Bytes", package(MANIFEST, 74), TRUNCATED},
        ParseCase{"VaultPartOf75Bytes", package(MANIFEST, 75), Accepted{WRITTEN, MANIFEST_END}},
        ParseCase{"BareVaultFile", vault_file(16), Accepted{LEGACY, 0}},
        ParseCase{"LargeBareVaultFile", vault_file(5000), Accepted{LEGACY, 0}},
        ParseCase{"ShortBareVaultFile", vault_file(15), TOO_SMALL},
        ParseCase{"UnknownMagic", package(1, 0, MANIFEST, 100, "TARVOKBX"), UNKNOWN_MAGIC},
        ParseCase{"LowerCaseMagic", package(1, 0, MANIFEST, 100, "tarvokbk"), UNKNOWN_MAGIC}),
    vault::test::CaseName{});

// Kept out of the table so that listing the tests does not build 64 MiB of files.
TEST(Backup, VaultPartUpTo32MiB) {
  // 33'554'432 is 32 x 1024 x 1024, the largest vault part accepted; the second half of the test
  // goes one byte over.
  const Bytes at_limit = package(MANIFEST, 33'554'432);
  auto parsed = parse_backup_package(at_limit);
  ASSERT_TRUE(parsed) << parsed.error().message;
  EXPECT_EQ(parsed->vault_bytes.size(), 33'554'432u);
  EXPECT_TRUE(std::equal(parsed->vault_bytes.begin(), parsed->vault_bytes.end(), at_limit.begin() + MANIFEST_END));

  auto above = parse_backup_package(package(MANIFEST, 33'554'433));
  ASSERT_FALSE(above);
  EXPECT_EQ(above.error(), TOO_LARGE);
}

TEST(Backup, NewManifest) {
  EXPECT_EQ(new_backup_manifest(42, 1700000000123), WRITTEN);
}

TEST(Backup, BuildsTheExactLayout) {
  const Bytes vault = vault_file(120);
  auto built = build_backup_package(vault, 42, 1700000000123);
  ASSERT_TRUE(built);
  // package() does not use the builder, so this pins field order, byte order and manifest text.
  // The copy into Bytes gives both sides the same type.
  EXPECT_EQ(Bytes(built->begin(), built->end()), package(MANIFEST, 120));
}

TEST(Backup, BuildThenParseGivesTheSameVaultAndManifest) {
  // The ends of the integer ranges must survive the trip through JSON text; a detour through
  // double would round UINT64_MAX and INT64_MAX.
  for (std::int64_t created : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN, INT64_MAX}) {
    const Bytes vault = vault_file(300);
    auto built = build_backup_package(vault, UINT64_MAX, created);
    ASSERT_TRUE(built);
    auto parsed = parse_backup_package(*built);
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->manifest, new_backup_manifest(UINT64_MAX, created));
    EXPECT_EQ(Bytes(parsed->vault_bytes.begin(), parsed->vault_bytes.end()), vault);
  }
}

TEST(Backup, EveryTruncationOfAPackageIsRefusedCleanly) {
  const Bytes vault = vault_file(75);  // the smallest vault part accepted
  auto built = build_backup_package(vault, 3, 1);
  ASSERT_TRUE(built);
  // Stops one byte short of the full size, which would be accepted. Up to 15 bytes the header is
  // incomplete, then the declared manifest runs past the end, and after that the vault part has
  // only 0 to 74 bytes.
  for (std::size_t size = 0; size < built->size(); ++size) {
    auto parsed = parse_backup_package(std::span(built->data(), size));
    EXPECT_FALSE(parsed) << size;
  }
}

// Random damage to a real package: every outcome is a clean refusal or a split whose parts
// lie inside the file.
TEST(Backup, DamagedPackagesAreRefusedOrSplitInsideTheFile) {
  const Bytes vault = vault_file(90);
  auto built = build_backup_package(vault, 3, 1);
  ASSERT_TRUE(built);
  const Bytes original(built->begin(), built->end());
  // The fixed seed lets a failing run be repeated with the same standard library.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> position(0, original.size() - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int run = 0; run < 3000; ++run) {
    Bytes damaged = original;
    // Overwrites one to four bytes. A position may be hit twice or get its old value back, so some
    // packages stay acceptable.
    for (int n = 1 + run % 4; n > 0; --n) damaged[position(random)] = static_cast<std::uint8_t>(byte(random));
    // Cuts 0 to 29 bytes off the end: of the 90 vault bytes, a cut of 15 still leaves the 75
    // required, while 16 leaves 74, too few.
    damaged.resize(damaged.size() - static_cast<std::size_t>(run % 30));
    auto parsed = parse_backup_package(damaged);
    // The 16 header bytes can't belong to the vault part of a package, so a larger sum would mean
    // a split that reaches into the header or past the end.
    if (parsed) EXPECT_LE(parsed->vault_bytes.size() + 16, damaged.size());
    else EXPECT_FALSE(parsed.error().message.empty());
  }
}

}  // namespace
}  // namespace vault::tools
