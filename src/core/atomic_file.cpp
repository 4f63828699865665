/*
 * Saves bytes by writing them to a temporary sibling, syncing it and renaming it over the target,
 * and clears away such siblings that an interrupted run left. The overloads without a FileSystem
 * pass in the real one. The replace does its disk work through that interface, while the clean-up
 * opens, lists and checks the folder directly and uses the interface only to remove. Maker and
 * recogniser of temporary names share one set of constants, which is how the clean-up finds what a
 * replace created.
 */
#include "core/atomic_file.hpp"

#include <cerrno>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_system.hpp"
#include "crypto/random.hpp"

namespace vault::core {

namespace {

// Changing the prefix, the length or the alphabet can leave files stranded under the old pattern
// unrecognised by remove_leftover_temp_files.
constexpr std::string_view TEMP_PREFIX = ".tmp";
constexpr std::size_t TEMP_RANDOM_CHARS = 6;
constexpr std::string_view TEMP_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// 62^6 names: a clash is already rare; many in a row mean something else is wrong.
constexpr int TEMP_NAME_ATTEMPTS = 100;
constexpr unsigned TEMP_FILE_MODE = 0600;

std::string random_temp_name() {
  std::string name(TEMP_PREFIX);
  for (std::size_t i = 0; i < TEMP_RANDOM_CHARS; ++i) {
    name.push_back(TEMP_ALPHABET[crypto::random_below(static_cast<std::uint32_t>(TEMP_ALPHABET.size()))]);
  }
  return name;
}

tl::unexpected<ReplaceFailure> failure(ReplaceStage stage, int os_error, std::filesystem::path path) {
  return tl::unexpected(ReplaceFailure{stage, os_error, std::move(path)});
}

// Loops because one write may take only part: of 10 bytes with 4 written, the last 6 go round
// again. Empty input succeeds without a write, and os_error is set only when the result is false.
bool write_all(FileSystem& files, int fd, std::span<const std::uint8_t> bytes, int& os_error) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (const int error = files.write(fd, bytes, written); error != 0) {
      os_error = error;
      return false;
    }
    // write(2) never reports 0 for a regular file and a non-empty buffer; taken as a full disk
    // rather than looped on.
    if (written == 0) {
      os_error = ENOSPC;
      return false;
    }
    bytes = bytes.subspan(written);
  }
  return true;
}

}  // namespace

bool is_temp_file_name(std::string_view name) noexcept {
  if (name.size() != TEMP_PREFIX.size() + TEMP_RANDOM_CHARS || !name.starts_with(TEMP_PREFIX)) return false;
  for (const char c : name.substr(TEMP_PREFIX.size())) {
    if (TEMP_ALPHABET.find(c) == std::string_view::npos) return false;
  }
  return true;
}

std::size_t remove_leftover_temp_files(const std::filesystem::path& folder) {
  return remove_leftover_temp_files(real_file_system(), folder);
}

std::size_t remove_leftover_temp_files(FileSystem& files, const std::filesystem::path& folder) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  // On success the listing owns dir_fd, though the calls below may still use it; on failure it
  // remains ours to close.
  DIR* listing = ::fdopendir(dir_fd);
  if (listing == nullptr) {
    ::close(dir_fd);
    return 0;
  }
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!is_temp_file_name(name)) continue;
    // Checked and removed relative to the open folder, never through a link.
    struct stat info {};
    if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (files.remove_in_folder(dir_fd, entry->d_name) == 0) ++removed;
  }
  ::closedir(listing);  // closes dir_fd too
  return removed;
}

tl::expected<void, ReplaceFailure> replace_file_durably(const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes) {
  return replace_file_durably(real_file_system(), target, bytes);
}

tl::expected<void, ReplaceFailure> replace_file_durably(FileSystem& files, const std::filesystem::path& target,
                                                       std::span<const std::uint8_t> bytes) {
  // A bare file name has no parent, so "." stands in. The temporary file must share the target's
  // folder because rename cannot cross file systems.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

  std::filesystem::path temp_path;
  int fd = -1;
  int create_error = 0;
  for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
    temp_path = folder / random_temp_name();
    create_error = files.create_new(temp_path, TEMP_FILE_MODE, fd);
    // Only a name clash draws another name; success and other errors both end the loop. If every
    // attempt clashes, EEXIST is what gets reported.
    if (create_error != EEXIST) break;
  }
  if (create_error != 0) return failure(ReplaceStage::CreateTemp, create_error, temp_path);

  // Only for failures while fd is still open. Its own errors are dropped so that the caller sees
  // the one that stopped the save.
  auto abandon = [&](ReplaceStage stage, int os_error) {
    (void)files.close(fd);
    (void)files.unlink(temp_path);
    return failure(stage, os_error, temp_path);
  };

  int os_error = 0;
  if (!write_all(files, fd, bytes, os_error)) return abandon(ReplaceStage::Write, os_error);
  // One fsync only: after a failed fsync the kernel may have dropped the dirty pages, so a
  // second call could report success for data that never reached the disk.
  if (const int error = files.sync_file(fd); error != 0) return abandon(ReplaceStage::Sync, error);
  // From here on abandon must not be used: the descriptor is released even when close fails, and
  // another thread may already hold the same number.
  if (const int error = files.close(fd); error != 0) {
    (void)files.unlink(temp_path);
    return failure(ReplaceStage::Sync, error, temp_path);
  }
  // Comes after the sync, or a power cut could leave the target's name on data that never reached
  // the disk.
  if (const int error = files.rename(temp_path, target); error != 0) {
    (void)files.unlink(temp_path);
    return failure(ReplaceStage::Rename, error, temp_path);
  }
  if (const int error = files.sync_folder(folder); error != 0) return failure(ReplaceStage::SyncFolder, error, folder);
  return {};
}

}  // namespace vault::core
