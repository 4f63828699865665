// file_system.hpp — the system calls that read and write the vault's files behind one small
// interface, so that tests can make any one of them fail as a failing disk would: those of a
// durable replace (create, write, fsync, close, rename, fsync of the folder, unlink), reading a
// file, making a folder and removing a leftover from an open folder. The real implementation
// has no state and is thread-safe. Metadata (stat) and listing a folder do not go through here.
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

  // Opens `path` read-only and non-blocking (a FIFO put in a file's place cannot hang the
  // caller), without making it the controlling terminal.
  [[nodiscard]] virtual int open_read(const std::filesystem::path& path, int& fd) = 0;
  // fstat(2): whether the open file is a regular one, and its size.
  [[nodiscard]] virtual int file_info(int fd, bool& regular, std::uint64_t& size) = 0;
  // One read(2), EINTR retried: `got` is 0 at the end of the file.
  [[nodiscard]] virtual int read(int fd, std::span<std::uint8_t> into, std::size_t& got) = 0;
  // mkdir(2) with exactly `mode` whatever the umask (an existing name fails with EEXIST and is
  // left as it is).
  [[nodiscard]] virtual int make_folder(const std::filesystem::path& path, unsigned mode) = 0;
  // unlinkat(2) of `name` in the open folder `folder_fd`, never through a link in the path.
  [[nodiscard]] virtual int remove_in_folder(int folder_fd, const char* name) = 0;
};

// The operating system's calls.
[[nodiscard]] FileSystem& real_file_system();

}  // namespace vault::core
