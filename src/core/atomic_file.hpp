// atomic_file.hpp — durable replacement of one file: a new temporary file beside the target
// (".tmp" + 6 random letters or digits, created exclusively with owner-only permissions),
// written whole, fsynced once, renamed over the target, then the folder fsynced so that the
// new name survives a power cut. Thread-safe (no shared state). Does not create folders and
// knows nothing of what the bytes are; callers turn a failure into their own messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include <tl/expected.hpp>

namespace vault::core {

class FileSystem;

enum class ReplaceStage {
  CreateTemp,  // no temporary file could be made
  Write,       // writing the bytes failed
  Sync,        // fsync or close of the temporary file failed: either may be where a delayed write
               // error shows (never retried: the next save starts afresh)
  Rename,      // the rename over the target failed
  SyncFolder,  // the folder's fsync failed: the target already holds the new bytes
};

struct ReplaceFailure {
  ReplaceStage stage;
  int os_error;                // errno of the failing call
  std::filesystem::path path;  // the temporary file's path (or the folder's, for SyncFolder)
};

// True for the names the temporary files take: ".tmp" followed by exactly six of A-Z a-z 0-9.
[[nodiscard]] bool is_temp_file_name(std::string_view name) noexcept;

// Deletes what a replace cut short by a crash left in `folder`: every regular file (not a
// link, a folder or anything else) whose name is_temp_file_name. Each one is a whole old
// copy of its target, so none may outlive the run that left it. Failures are skipped; the
// number removed.
std::size_t remove_leftover_temp_files(const std::filesystem::path& folder);
// The same through `files` (a fault-injecting one in tests).
std::size_t remove_leftover_temp_files(FileSystem& files, const std::filesystem::path& folder);

// Before SyncFolder, every failure removes the temporary file and leaves the target as it was.
[[nodiscard]] tl::expected<void, ReplaceFailure> replace_file_durably(const std::filesystem::path& target,
                                                                     std::span<const std::uint8_t> bytes);
// The same through `files` (a fault-injecting one in tests).
[[nodiscard]] tl::expected<void, ReplaceFailure> replace_file_durably(FileSystem& files,
                                                                     const std::filesystem::path& target,
                                                                     std::span<const std::uint8_t> bytes);

}  // namespace vault::core
