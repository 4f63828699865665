// file_system.hpp — the system calls of a durable replace (create, write, fsync, close,
// rename, fsync of the folder, unlink) behind one small interface, so that tests can make any
// one of them fail as a failing disk would. The real implementation has no state and is
// thread-safe. Reading files and making folders do not go through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace vault::core {

// Every call returns 0 or the errno of its failure.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Creates `path` exclusively (an existing name or a link fails with EEXIST), write-only,
  // with exactly `mode` whatever the umask; `fd` is set on success.
  [[nodiscard]] virtual int create_new(const std::filesystem::path& path, unsigned mode, int& fd) = 0;
  // One write(2): `written` may be less than the bytes given (at least one on success).
  [[nodiscard]] virtual int write(int fd, std::span<const std::uint8_t> bytes, std::size_t& written) = 0;
  [[nodiscard]] virtual int sync_file(int fd) = 0;
  // The descriptor is released even when closing fails.
  [[nodiscard]] virtual int close(int fd) = 0;
  [[nodiscard]] virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  [[nodiscard]] virtual int sync_folder(const std::filesystem::path& folder) = 0;
  [[nodiscard]] virtual int unlink(const std::filesystem::path& path) = 0;
};

// The operating system's calls.
[[nodiscard]] FileSystem& real_file_system();

}  // namespace vault::core
