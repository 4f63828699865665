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
#include "crypto/secure_memory.hpp"

namespace vault::tools {

inline constexpr std::string_view BACKUP_MAGIC = "TARVOKBK";
inline constexpr std::uint32_t BACKUP_PACKAGE_VERSION = 1;
inline constexpr std::size_t BACKUP_HEADER_BYTES = 16;  // magic, version, manifest length
inline constexpr std::uint32_t MAX_MANIFEST_BYTES = 65'536;
inline constexpr std::size_t MIN_VAULT_PART_BYTES = 75;
inline constexpr std::size_t MAX_VAULT_PART_BYTES = 33'554'432;  // 32 MiB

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
