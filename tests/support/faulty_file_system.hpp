// faulty_file_system.hpp — the real file system with faults on demand, as a failing disk
// would give them: the next call of a kind fails with an errno (doing nothing, except close,
// which releases the descriptor as Linux does), or the next write is short. A hook runs before
// every call of a durable replace (the FsCall kinds, to kill the process at a chosen moment);
// the other calls only fail on demand. Thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "core/file_system.hpp"

namespace vault::test {

enum class FsCall { Open, Write, SyncFile, Close, Rename, SyncFolder, Unlink };
inline constexpr std::array ALL_FS_CALLS{FsCall::Open,   FsCall::Write,      FsCall::SyncFile, FsCall::Close,
                                         FsCall::Rename, FsCall::SyncFolder, FsCall::Unlink};

inline std::string_view fs_call_name(FsCall call) {
  switch (call) {
    case FsCall::Open: return "Open";
    case FsCall::Write: return "Write";
    case FsCall::SyncFile: return "SyncFile";
    case FsCall::Close: return "Close";
    case FsCall::Rename: return "Rename";
    case FsCall::SyncFolder: return "SyncFolder";
    case FsCall::Unlink: return "Unlink";
  }
  return "?";
}

// The calls outside a durable replace: reading a file, making a folder, removing a leftover.
enum class FsOtherCall { OpenRead, FileInfo, Read, MakeFolder, RemoveInFolder };  // RemoveInFolder stays last
inline constexpr std::size_t FS_OTHER_CALL_COUNT = static_cast<std::size_t>(FsOtherCall::RemoveInFolder) + 1;

// The errno that a fault gives; SHORT_WRITE instead makes the next write take half the bytes.
inline constexpr int SHORT_WRITE = -1;

class FaultyFileSystem final : public core::FileSystem {
 public:
  // The next call of `call` fails with `error` (or, for Write and SHORT_WRITE, is short).
  void fail_next(FsCall call, int error) {
    std::lock_guard lock(mutex_);
    faults_[index(call)] = error;
  }
  // The next call of `call` fails with `error`, doing nothing.
  void fail_next(FsOtherCall call, int error) {
    std::lock_guard lock(mutex_);
    other_faults_[static_cast<std::size_t>(call)] = error;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    faults_.fill(std::nullopt);
    other_faults_.fill(std::nullopt);
  }
  void before_each(std::function<void(FsCall)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }
  [[nodiscard]] std::size_t calls(FsCall call) {
    std::lock_guard lock(mutex_);
    return counts_[index(call)];
  }

  int create_new(const std::filesystem::path& path, unsigned mode, int& fd) override {
    if (auto fault = take(FsCall::Open)) return *fault;
    return real().create_new(path, mode, fd);
  }
  int write(int fd, std::span<const std::uint8_t> bytes, std::size_t& written) override {
    if (auto fault = take(FsCall::Write)) {
      if (*fault != SHORT_WRITE) return *fault;
      return real().write(fd, bytes.first((bytes.size() + 1) / 2), written);
    }
    return real().write(fd, bytes, written);
  }
  int sync_file(int fd) override {
    if (auto fault = take(FsCall::SyncFile)) return *fault;
    return real().sync_file(fd);
  }
  int close(int fd) override {
    if (auto fault = take(FsCall::Close)) {
      (void)real().close(fd);
      return *fault;
    }
    return real().close(fd);
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (auto fault = take(FsCall::Rename)) return *fault;
    return real().rename(from, to);
  }
  int sync_folder(const std::filesystem::path& folder) override {
    if (auto fault = take(FsCall::SyncFolder)) return *fault;
    return real().sync_folder(folder);
  }
  int unlink(const std::filesystem::path& path) override {
    if (auto fault = take(FsCall::Unlink)) return *fault;
    return real().unlink(path);
  }
  int open_read(const std::filesystem::path& path, int& fd) override {
    if (auto fault = take(FsOtherCall::OpenRead)) return *fault;
    return real().open_read(path, fd);
  }
  int file_info(int fd, bool& regular, std::uint64_t& size) override {
    if (auto fault = take(FsOtherCall::FileInfo)) return *fault;
    return real().file_info(fd, regular, size);
  }
  int read(int fd, std::span<std::uint8_t> into, std::size_t& got) override {
    if (auto fault = take(FsOtherCall::Read)) return *fault;
    return real().read(fd, into, got);
  }
  int make_folder(const std::filesystem::path& path, unsigned mode) override {
    if (auto fault = take(FsOtherCall::MakeFolder)) return *fault;
    return real().make_folder(path, mode);
  }
  int remove_in_folder(int folder_fd, const char* name) override {
    if (auto fault = take(FsOtherCall::RemoveInFolder)) return *fault;
    return real().remove_in_folder(folder_fd, name);
  }

 private:
  static std::size_t index(FsCall call) { return static_cast<std::size_t>(call); }
  static core::FileSystem& real() { return core::real_file_system(); }

  std::optional<int> take(FsCall call) {
    std::function<void(FsCall)> hook;
    std::optional<int> fault;
    {
      std::lock_guard lock(mutex_);
      ++counts_[index(call)];
      hook = hook_;
      fault = std::exchange(faults_[index(call)], std::nullopt);
    }
    if (hook) hook(call);
    return fault;
  }

  std::optional<int> take(FsOtherCall call) {
    std::lock_guard lock(mutex_);
    return std::exchange(other_faults_[static_cast<std::size_t>(call)], std::nullopt);
  }

  std::mutex mutex_;
  std::array<std::optional<int>, FS_OTHER_CALL_COUNT> other_faults_{};
  std::array<std::optional<int>, ALL_FS_CALLS.size()> faults_{};
  std::array<std::size_t, ALL_FS_CALLS.size()> counts_{};
  std::function<void(FsCall)> hook_;
};

}  // namespace vault::test
