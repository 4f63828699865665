// backup.hpp — the backup package: a magic, a version, a JSON manifest and the vault file's
// bytes exactly as stored. Builds and splits bytes in memory only; stateless and thread-safe.
// Never decrypts: the vault bytes are checked by the vault file's own reader afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/app_error.hpp"
#include "core/json.hpp"
#include "core/vault_format.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::tools {

inline constexpr std::string_view BACKUP_MAGIC = "TARVOKBK";
inline constexpr std::uint32_t BACKUP_PACKAGE_VERSION = 1;
inline constexpr std::size_t BACKUP_HEADER_BYTES = 16;  // magic, version, manifest length
inline constexpr std::uint32_t MAX_MANIFEST_BYTES = 65'536;
// The vault part is a vault file, bounded as one.
inline constexpr std::size_t MIN_VAULT_PART_BYTES = core::MIN_VAULT_FILE_BYTES;
inline constexpr std::size_t MAX_VAULT_PART_BYTES = core::MAX_VAULT_FILE_BYTES;
// The largest package parse_backup_package can accept.
inline constexpr std::size_t MAX_BACKUP_PACKAGE_BYTES = BACKUP_HEADER_BYTES + MAX_MANIFEST_BYTES + MAX_VAULT_PART_BYTES;

struct BackupManifest {
  std::string app;
  std::uint32_t backup_version = 0;
  std::string app_compat_min;
  std::int64_t created_at = 0;  // milliseconds since the Unix epoch
  std::uint64_t item_count = 0;

  friend bool operator==(const BackupManifest&, const BackupManifest&) = default;
};

struct ParsedBackup {
  BackupManifest manifest;
  crypto::SecretBytes vault_bytes;  // the vault file as it was stored
};

[[nodiscard]] BackupManifest new_backup_manifest(std::uint64_t item_count, std::int64_t created_at_ms);

[[nodiscard]] core::Result<crypto::SecretBytes> build_backup_package(std::span<const std::uint8_t> vault_bytes,
                                                                     std::uint64_t item_count,
                                                                     std::int64_t created_at_ms);

// A package, or a bare vault file (beginning "ZIZA") with a made-up legacy manifest.
[[nodiscard]] core::Result<ParsedBackup> parse_backup_package(std::span<const std::uint8_t> file);

[[nodiscard]] core::JsonResult<BackupManifest> backup_manifest_from_json(std::string_view text);

}  // namespace vault::tools
