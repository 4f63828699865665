// file_size_limit.hpp — while a FileSizeLimit lives, a write past its size fails with EFBIG, as
// a full disk would fail it. The limit and SIGXFSZ's disposition are process-wide: both are put
// back as they were on destruction.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace vault::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // Ignored, SIGXFSZ leaves the write to fail with EFBIG instead of ending the process.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return;
    saved_valid_ = true;
    rlimit small = saved_;
    small.rlim_cur = bytes;
    in_force_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (saved_valid_) ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // Whether the smaller limit was set (a test asserts this before relying on it).
  [[nodiscard]] bool in_force() const { return in_force_; }

 private:
  rlimit saved_{};
  bool saved_valid_ = false;
  bool in_force_ = false;
  void (*old_handler_)(int) = SIG_DFL;
};

}  // namespace vault::test
