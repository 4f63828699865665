// vault_store.hpp — the one vault file, `vault.bin` in the data folder: whether it exists,
// reading it whole under the 32 MiB limit, replacing it atomically, sealing and saving a
// payload in one step, and copying a vault file from a legacy folder at start-up.
// Thread-safe as far as the file system is; callers serialise saves (the session lock).
// Never decrypts: the byte format is vault_format.hpp's.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "core/app_error.hpp"
#include "core/file_system.hpp"
#include "core/payload.hpp"
#include "core/vault_format.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::core {

inline constexpr std::string_view VAULT_FILE_NAME = "vault.bin";

[[nodiscard]] std::filesystem::path vault_file_path(const std::filesystem::path& dir);

// True when the file system reports metadata for dir/vault.bin; nothing is opened.
[[nodiscard]] bool vault_exists(const std::filesystem::path& dir);

// The file's bytes as they are, unchecked. Refuses anything but a regular file and never
// reads more than the limit plus one byte, so a FIFO, a device or a growing file is safe.
[[nodiscard]] Result<crypto::SecretBytes> read_vault_file(const std::filesystem::path& dir,
                                                          FileSystem& files = real_file_system());

// What a bounded read says when the file is too large (Corrupt) or not a regular file (Io).
struct BoundedReadTexts {
  std::string_view too_large;
  std::string_view not_regular;
};

// Any file read with the guards of read_vault_file: a regular file only, never more than
// `limit` plus one byte (a backup file the user picked, for one). An OS failure is Io with
// its errno's text.
[[nodiscard]] Result<crypto::SecretBytes> read_file_bounded(const std::filesystem::path& path, std::size_t limit,
                                                            const BoundedReadTexts& texts,
                                                            FileSystem& files = real_file_system());

// What is left to report once vault.bin holds the new bytes: nothing, or the failed flush of
// its folder (Io: the change was written but may not survive a power cut). The caller takes
// the new state first and reports this afterwards, so that the file and what the caller
// keeps never differ.
struct Replaced {
  std::optional<AppError> unflushed;
};

// The caller's answer once it has taken the new state.
[[nodiscard]] Status replaced_status(Replaced replaced);

// The report of a replace whose rename happened but whose folder flush failed (`os_error`):
// Io "The <written> was written but may not survive a power cut: flushing <folder> failed: …".
[[nodiscard]] Replaced unflushed_replace(std::string_view written, std::string_view folder, int os_error);

// Replaces dir/vault.bin with `bytes` through a durable temporary file, creating dir (and
// its missing parents) first when needed, owner-only (0700) whatever the umask. An error
// means vault.bin is as it was and no temporary file is left.
[[nodiscard]] Result<Replaced> write_vault_atomic(const std::filesystem::path& dir, std::span<const std::uint8_t> bytes,
                                                  FileSystem& files = real_file_system());

// Validates, seals under key/salt/kdf, checks the size and writes atomically.
[[nodiscard]] Result<Replaced> save_vault(const std::filesystem::path& dir, const Payload& payload, const VaultKey& key,
                                const Salt& salt, KdfParams kdf, FileSystem& files = real_file_system());

// Copies the first sound candidate/vault.bin byte for byte into data_dir when data_dir has
// no vault; true when one was copied. Unusable candidates are skipped in silence.
bool migrate_legacy_vault(const std::filesystem::path& data_dir, std::span<const std::filesystem::path> candidates);

}  // namespace vault::core
