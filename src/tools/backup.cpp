/*
 * Packs a vault file's bytes behind a fixed header and a JSON manifest, and splits such a package
 * apart again. The magic fills bytes 0 to 7, the version starts at 8, the manifest length at 12
 * and the manifest at 16; the vault bytes run from there to the end. The parser checks each length
 * before reading the part it covers, and falls back to a bare vault file when the package magic is
 * absent.
 */
#include "tools/backup.hpp"

#include <cstring>

#include "core/json_members.hpp"
#include "core/product_name.hpp"

namespace vault::tools {

namespace {
constexpr std::string_view APP_COMPAT_MIN = "1.0.0";
constexpr std::string_view LEGACY_APP = "Legacy Vault";
constexpr std::uint32_t MANIFEST_VERSION = 1;

// Lowest byte first whatever the host's byte order: 1 is stored as 01 00 00 00.
void append_u32_le(crypto::SecretBytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The caller must make sure that four bytes exist at `offset`. Each byte is widened before the
// shift, since a high byte shifted by 24 would not fit a signed int.
std::uint32_t read_u32_le(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

// The size test comes first and keeps memcmp from reading past a short input.
bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) noexcept {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) noexcept {
  return starts_with(bytes, std::span(reinterpret_cast<const std::uint8_t*>(magic.data()), magic.size()));
}

// Every member is required; the first missing one in this order is reported.
constexpr core::JsonMember<BackupManifest> MANIFEST_MEMBERS[] = {
    {"app", true, &core::read_slot<&BackupManifest::app>},
    {"backup_version", true, &core::read_slot<&BackupManifest::backup_version>},
    {"app_compat_min", true, &core::read_slot<&BackupManifest::app_compat_min>},
    {"created_at", true, &core::read_slot<&BackupManifest::created_at>},
    {"item_count", true, &core::read_slot<&BackupManifest::item_count>},
};
}  // namespace

BackupManifest new_backup_manifest(std::uint64_t item_count, std::int64_t created_at_ms) {
  return BackupManifest{std::string(core::PRODUCT_NAME), MANIFEST_VERSION, std::string(APP_COMPAT_MIN), created_at_ms,
                        item_count};
}

core::Result<crypto::SecretBytes> build_backup_package(std::span<const std::uint8_t> vault_bytes,
                                                       std::uint64_t item_count, std::int64_t created_at_ms) {
  const BackupManifest manifest = new_backup_manifest(item_count, created_at_ms);
  core::JsonWriter writer(160);
  writer.start_object();
  writer.member("app", manifest.app);
  writer.member_uint("backup_version", manifest.backup_version);
  writer.member("app_compat_min", manifest.app_compat_min);
  writer.member_int("created_at", manifest.created_at);
  writer.member_uint("item_count", manifest.item_count);
  writer.end_object();
  // A view of the writer's text, so the writer must stay unchanged until the manifest has been
  // copied into the package.
  const std::string_view json = writer.view();
  // The same limit as in parse_backup_package, so no package is built with a manifest the parser
  // would refuse for its length. It also keeps the cast to 32 bits below from losing anything.
  if (json.size() > MAX_MANIFEST_BYTES) {
    return core::fail(core::ErrorCode::Invalid, "Failed to serialize backup manifest: manifest too large");
  }

  crypto::SecretBytes package;
  package.reserve(BACKUP_HEADER_BYTES + json.size() + vault_bytes.size());
  package.insert(package.end(), BACKUP_MAGIC.begin(), BACKUP_MAGIC.end());
  append_u32_le(package, BACKUP_PACKAGE_VERSION);
  append_u32_le(package, static_cast<std::uint32_t>(json.size()));
  package.insert(package.end(), json.begin(), json.end());
  package.insert(package.end(), vault_bytes.begin(), vault_bytes.end());
  return package;
}

core::Result<ParsedBackup> parse_backup_package(std::span<const std::uint8_t> file) {
  // Covers the fixed reads at offsets 8 and 12 and keeps the subtraction of the header size below
  // from wrapping.
  if (file.size() < BACKUP_HEADER_BYTES) return core::fail(core::ErrorCode::Corrupt, "Backup package is too small.");

  if (starts_with(file, BACKUP_MAGIC)) {
    const std::uint32_t version = read_u32_le(file, 8);
    if (version != BACKUP_PACKAGE_VERSION) {
      return core::fail(core::ErrorCode::Unsupported, "Unsupported backup version: " + std::to_string(version));
    }
    const std::uint32_t manifest_size = read_u32_le(file, 12);
    // Compares against what is left after the header rather than adding to the untested length. A
    // file of 100 bytes leaves 84, so a manifest length of 85 is refused.
    if (manifest_size > MAX_MANIFEST_BYTES || file.size() - BACKUP_HEADER_BYTES < manifest_size) {
      return core::fail(core::ErrorCode::Corrupt, "Manifest length exceeds bounds.");
    }
    const std::string_view json(reinterpret_cast<const char*>(file.data() + BACKUP_HEADER_BYTES), manifest_size);
    auto manifest = backup_manifest_from_json(json);
    if (!manifest) {
      return core::fail(core::ErrorCode::Corrupt, "Invalid backup manifest JSON: " + manifest.error());
    }
    // The vault part has no length field of its own: whatever follows the manifest belongs to it.
    const auto vault_part = file.subspan(BACKUP_HEADER_BYTES + manifest_size);
    if (vault_part.size() < MIN_VAULT_PART_BYTES) {
      return core::fail(core::ErrorCode::Corrupt, "Backup contains truncated vault payload.");
    }
    if (vault_part.size() > MAX_VAULT_PART_BYTES) {
      return core::fail(core::ErrorCode::Corrupt,
                        "Backup contains vault payload exceeding " + core::vault_file_limit_text() + " limit.");
    }
    // The vault bytes are copied, so the result does not depend on `file` staying alive.
    return ParsedBackup{std::move(*manifest), crypto::SecretBytes(vault_part.begin(), vault_part.end())};
  }

  // Here the magic belongs to the vault file itself, so the whole input is kept, header included.
  // The manifest's version, time and item count are 0 because a bare file supplies no manifest;
  // new manifests carry version 1.
  if (starts_with(file, core::VAULT_MAGIC)) {
    return ParsedBackup{BackupManifest{std::string(LEGACY_APP), 0, std::string(APP_COMPAT_MIN), 0, 0},
                        crypto::SecretBytes(file.begin(), file.end())};
  }
  return core::fail(core::ErrorCode::Corrupt, "Invalid backup format or unrecognized file magic.");
}

// Text that is not JSON and members that cannot be read both come back as an error, never as a
// partly filled manifest.
core::JsonResult<BackupManifest> backup_manifest_from_json(std::string_view text) {
  auto document = core::parse_json(text);
  if (!document) return tl::unexpected(document.error());
  BackupManifest manifest;
  auto read = core::read_members<BackupManifest>(*document, MANIFEST_MEMBERS, manifest);
  if (!read) return tl::unexpected(read.error());
  return manifest;
}

}  // namespace vault::tools
