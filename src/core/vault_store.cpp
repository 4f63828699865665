#include "core/vault_store.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/atomic_file.hpp"
#include "core/validation.hpp"

namespace vault::core {

namespace {

constexpr mode_t PRIVATE_FOLDER_MODE = 0700;

enum class ReadFailure { OsError, NotRegular, TooLarge };

struct BoundedRead {
  crypto::SecretBytes bytes;
  ReadFailure failure = ReadFailure::OsError;
  int os_error = 0;
};

// "<what> exceeds 32 MiB limit."
std::string vault_over_limit_message(std::string_view what) {
  return std::string(what) + " exceeds " + vault_file_limit_text() + " limit.";
}

// Reads a regular file whole, at most `limit` bytes: a file that turns out longer (it grew,
// or its size was misreported) is refused rather than read on. The descriptor is opened
// non-blocking so that a FIFO put in the file's place cannot hang the caller.
bool read_regular_file(FileSystem& files, const std::filesystem::path& path, std::size_t reserve_bytes,
                       std::size_t limit, BoundedRead& out) {
  int fd = -1;
  if (const int error = files.open_read(path, fd); error != 0) {
    out.os_error = error;
    return false;
  }
  // Closing a file only read from has no failure worth reporting, so it stays outside the seam
  // (whose close belongs to the durable replace).
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};

  bool regular = false;
  std::uint64_t size = 0;
  if (const int error = files.file_info(fd, regular, size); error != 0) {
    out.os_error = error;
    return false;
  }
  if (!regular) {
    out.failure = ReadFailure::NotRegular;
    return false;
  }

  // One byte past the expected size, so that the end of the file is seen in the same read.
  out.bytes.resize(std::min(reserve_bytes, limit) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.bytes.size()) {
      if (used > limit) {
        out.failure = ReadFailure::TooLarge;
        return false;
      }
      out.bytes.resize(std::min(limit + 1, std::max(used * 2, used + 4096)));
    }
    std::size_t got = 0;
    if (const int error = files.read(fd, std::span(out.bytes).subspan(used), got); error != 0) {
      out.os_error = error;
      return false;
    }
    if (got == 0) break;
    used += got;
  }
  if (used > limit) {
    out.failure = ReadFailure::TooLarge;
    return false;
  }
  out.bytes.resize(used);
  return true;
}

AppError with_path(int os_error, const std::filesystem::path& path) {
  return io_error(os_error_text(os_error) + " at path " + path.string());
}

// Creates `dir` and every missing parent with mode 0700 whatever the umask (a group- or
// world-writable folder would let another user replace vault.bin); folders that already
// exist keep their mode. 0 or the errno of the failing call.
int create_private_folders(FileSystem& files, const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> missing;
  struct stat info {};
  for (std::filesystem::path at = dir; !at.empty(); at = at.parent_path()) {
    if (::stat(at.c_str(), &info) == 0) break;
    if (errno != ENOENT) return errno;
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const int error = files.make_folder(*it, PRIVATE_FOLDER_MODE);
    if (error == EEXIST) continue;  // made meanwhile by someone else: not ours to change
    if (error != 0) return error;
  }
  return 0;
}

bool starts_with_magic(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= VAULT_MAGIC.size() && std::equal(VAULT_MAGIC.begin(), VAULT_MAGIC.end(), bytes.begin());
}

}  // namespace

std::filesystem::path vault_file_path(const std::filesystem::path& dir) { return dir / VAULT_FILE_NAME; }

Result<crypto::SecretBytes> read_file_bounded(const std::filesystem::path& path, std::size_t limit,
                                              const BoundedReadTexts& texts, FileSystem& files) {
  // The size is checked before the kind: a FIFO or a device has no size and might never end.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return tl::unexpected(io_error(errno));
  if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit) {
    return fail(ErrorCode::Corrupt, std::string(texts.too_large));
  }
  if (!S_ISREG(info.st_mode)) return fail(ErrorCode::Io, std::string(texts.not_regular));

  BoundedRead read;
  if (read_regular_file(files, path, static_cast<std::size_t>(info.st_size), limit, read)) return std::move(read.bytes);
  switch (read.failure) {
    case ReadFailure::NotRegular: return fail(ErrorCode::Io, std::string(texts.not_regular));
    case ReadFailure::TooLarge: return fail(ErrorCode::Corrupt, std::string(texts.too_large));
    case ReadFailure::OsError: break;
  }
  return tl::unexpected(io_error(read.os_error));
}

bool vault_exists(const std::filesystem::path& dir) {
  struct stat info {};
  return ::stat(vault_file_path(dir).c_str(), &info) == 0;
}

Result<crypto::SecretBytes> read_vault_file(const std::filesystem::path& dir, FileSystem& files) {
  if (!vault_exists(dir)) return fail(ErrorCode::NoVault, "No vault found.");
  const std::string too_large = vault_over_limit_message("Vault file");
  return read_file_bounded(vault_file_path(dir), MAX_VAULT_FILE_BYTES,
                           BoundedReadTexts{too_large, "Vault file is not a regular file."}, files);
}

Status replaced_status(Replaced replaced) {
  if (replaced.unflushed) return tl::unexpected(std::move(*replaced.unflushed));
  return {};
}

Replaced unflushed_replace(std::string_view written, std::string_view folder, int os_error) {
  std::string message = "The ";
  message += written;
  message += " was written but may not survive a power cut: flushing ";
  message += folder;
  message += " failed: ";
  message += os_error_text(os_error);
  return Replaced{AppError{ErrorCode::Io, std::move(message)}};
}

Result<Replaced> write_vault_atomic(const std::filesystem::path& dir, std::span<const std::uint8_t> bytes,
                                    FileSystem& files) {
  if (bytes.size() > MAX_VAULT_FILE_BYTES) return fail(ErrorCode::Corrupt, vault_over_limit_message("Vault data"));
  struct stat info {};
  if (::stat(dir.c_str(), &info) != 0) {
    if (const int error = create_private_folders(files, dir); error != 0) return tl::unexpected(io_error(error));
  }

  auto replaced = replace_file_durably(files, vault_file_path(dir), bytes);
  if (replaced) return Replaced{};
  const ReplaceFailure& failure = replaced.error();
  switch (failure.stage) {
    case ReplaceStage::CreateTemp:
    case ReplaceStage::Write:
      return tl::unexpected(with_path(failure.os_error, failure.path));
    case ReplaceStage::Sync:
      return tl::unexpected(io_error(failure.os_error));
    case ReplaceStage::Rename:
      return fail(ErrorCode::Io, "Failed to atomically persist vault file: failed to persist temporary file: " +
                                     os_error_text(failure.os_error));
    case ReplaceStage::SyncFolder:
      // The rename has happened: this is no failure to save, and must not be taken for one.
      return unflushed_replace("change", "the vault's folder", failure.os_error);
  }
  return tl::unexpected(io_error(failure.os_error));
}

Result<Replaced> save_vault(const std::filesystem::path& dir, const Payload& payload, const VaultKey& key,
                            const Salt& salt, KdfParams kdf, FileSystem& files) {
  if (auto valid = validate_payload(payload); !valid) return tl::unexpected(std::move(valid.error()));
  // The sealed bytes live in a wiping buffer: zeroed over its capacity on every way out.
  auto sealed = seal_vault(payload, key, salt, kdf);
  if (!sealed) return tl::unexpected(std::move(sealed.error()));
  if (sealed->size() > MAX_VAULT_FILE_BYTES) {
    return fail(ErrorCode::Corrupt, vault_over_limit_message("Vault payload"));
  }
  return write_vault_atomic(dir, *sealed, files);
}

bool migrate_legacy_vault(const std::filesystem::path& data_dir, std::span<const std::filesystem::path> candidates) {
  if (vault_exists(data_dir)) return false;
  for (const std::filesystem::path& candidate : candidates) {
    const std::filesystem::path path = vault_file_path(candidate);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size < VAULT_HEADER_BYTES || size > MAX_VAULT_FILE_BYTES) continue;
    BoundedRead read;
    if (!read_regular_file(real_file_system(), path, static_cast<std::size_t>(size), MAX_VAULT_FILE_BYTES, read)) continue;
    if (read.bytes.size() < VAULT_HEADER_BYTES || !starts_with_magic(read.bytes)) continue;
    if (!parse_vault_header(read.bytes)) continue;
    if (!write_vault_atomic(data_dir, read.bytes)) continue;
    return true;
  }
  return false;
}

}  // namespace vault::core
