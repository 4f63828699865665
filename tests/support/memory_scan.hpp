// memory_scan.hpp — counts the copies of known texts ("canaries") left in the writable memory
// of a process (this one or a child), read through /proc/PID/mem. The canaries are held masked
// while the scan runs, so the scanner's own copies never match; the read buffer is a mapping
// of its own, wiped after every chunk and left out of the scan. Not thread-safe per object.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "core/secret_string.hpp"

namespace vault::test {

// Named texts made at run time from a random suffix, so no copy exists in the program image.
class CanarySet {
 public:
  // Adds "<prefix>-<random hex>" and gives its index.
  std::size_t add(std::string_view name, std::string_view prefix);
  [[nodiscard]] const core::SecretString& text(std::size_t index) const { return texts_[index]; }
  [[nodiscard]] const std::string& name(std::size_t index) const { return names_[index]; }
  [[nodiscard]] std::size_t size() const noexcept { return texts_.size(); }

  // XORs every canary with the mask in place (no copy); a second call undoes it.
  void toggle_mask() noexcept;
  [[nodiscard]] bool masked() const noexcept { return masked_; }

 private:
  std::vector<core::SecretString> texts_;
  std::vector<std::string> names_;
  bool masked_ = false;
};

// The texts of the flow both memory tests run: a login's username, a password never revealed
// and notes; a secret item's field value and notes; the master password; a second login's
// password, the one copied.
struct FlowCanaries {
  explicit FlowCanaries(CanarySet& set);
  std::size_t master, user, hidden, login_notes, field, secret_notes, copied;
};

struct MemoryScan {
  std::vector<std::size_t> copies;  // per canary
  std::size_t bytes_read = 0;
  std::size_t ranges_read = 0;
  std::string failure;              // empty when the maps and mem files could be read
  bool denied = false;              // the kernel refused access to the memory (ptrace rules)
  // "name: N" for every canary with copies, one per line; empty when clean.
  [[nodiscard]] std::string found(const CanarySet& canaries) const;
  [[nodiscard]] std::size_t total() const;
};

// Scans the writable mappings of `pid` (0: this process) for the canaries, which must be masked.
[[nodiscard]] MemoryScan scan_writable_memory(pid_t pid, const CanarySet& canaries);

}  // namespace vault::test
