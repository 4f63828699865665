/*
 * Carries out the file operations with POSIX calls, turning their -1 and errno into a returned
 * error number, with 0 for success. Output parameters are set only on success, so a caller must
 * test the result before using them. One shared object without state serves all callers.
 */
#include "core/file_system.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vault::core {

namespace {

class RealFileSystem final : public FileSystem {
 public:
  int create_new(const std::filesystem::path& path, unsigned mode, int& fd) override {
    const int opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (opened < 0) return errno;
    // Exactly `mode`: the umask may have taken the owner's own bits away.
    if (::fchmod(opened, static_cast<mode_t>(mode)) != 0) {
      // Saved first, because close and unlink may overwrite errno. The file made a moment ago is
      // removed so that its name is not left taken.
      const int error = errno;
      ::close(opened);
      ::unlink(path.c_str());
      return error;
    }
    fd = opened;
    return 0;
  }

  int write(int fd, std::span<const std::uint8_t> bytes, std::size_t& written) override {
    // EINTR means the signal came before any byte was written, so repeating the call cannot write
    // data twice; a later signal shows up as a short count.
    for (;;) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n >= 0) {
        written = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

  // EINTR is returned like other errors rather than retried, unlike in write and read.
  int sync_file(int fd) override { return ::fsync(fd) == 0 ? 0 : errno; }

  // Never retried on EINTR: on Linux the descriptor is gone whatever close reports.
  int close(int fd) override { return ::close(fd) == 0 ? 0 : errno; }

  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  int sync_folder(const std::filesystem::path& folder) override {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    // Taken before the close, which may change errno.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
  }

  int unlink(const std::filesystem::path& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

  int open_read(const std::filesystem::path& path, int& fd) override {
    const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (opened < 0) return errno;
    fd = opened;
    return 0;
  }

  int file_info(int fd, bool& regular, std::uint64_t& size) override {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    regular = S_ISREG(info.st_mode);
    size = static_cast<std::uint64_t>(info.st_size);
    return 0;
  }

  int read(int fd, std::span<std::uint8_t> into, std::size_t& got) override {
    for (;;) {
      const ssize_t n = ::read(fd, into.data(), into.size());
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno != EINTR) return errno;
    }
  }

  int make_folder(const std::filesystem::path& path, unsigned mode) override {
    // Returning here on EEXIST keeps the chmod below away from a folder that this call did not
    // make.
    if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) return errno;
    // The umask may have taken owner bits away; it can never have added any.
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
  }

  int remove_in_folder(int folder_fd, const char* name) override {
    // With flags 0 unlinkat refuses a folder; removing one would need AT_REMOVEDIR.
    return ::unlinkat(folder_fd, name, 0) == 0 ? 0 : errno;
  }
};

}  // namespace

FileSystem& real_file_system() {
  // Built on first use, which the language makes safe when several threads arrive at once.
  static RealFileSystem files;
  return files;
}

}  // namespace vault::core
