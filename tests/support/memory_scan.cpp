#include "support/memory_scan.hpp"
#include "support/sanitizers.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(VAULT_UNDER_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include "crypto/random.hpp"
#include "crypto/secure_memory.hpp"

namespace vault::test {

namespace {

constexpr unsigned char MASK = 0xA5;
constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 20;
constexpr std::size_t PAGE_BYTES = 4096;
constexpr std::size_t SUFFIX_BYTES = 12;

struct Range {
  std::uintptr_t begin;
  std::uintptr_t end;
};

// The sanitizers' shadow memory: mapped by their runtime at start-up, terabytes in size and
// nearly all untouched, it holds the state of their checks (poison bytes, access histories,
// sync objects), never the program's data. Reading it page by page would take hours. The
// program's heap, stacks and data lie outside these ranges and are read as always.
bool in_sanitizer_shadow(std::uintptr_t begin, std::uintptr_t end) {
  const auto within = [&](std::uintptr_t from, std::uintptr_t to) { return begin >= from && end <= to; };
#if defined(VAULT_UNDER_ASAN)
  std::size_t scale = 0;
  std::size_t offset = 0;
  __asan_get_shadow_mapping(&scale, &offset);
  // The shadow of the whole 47-bit user address space.
  return within(offset, offset + ((std::uintptr_t{1} << 47) >> scale));
#elif defined(VAULT_UNDER_TSAN) && defined(__x86_64__)
  // The x86-64 runtime's fixed layout: shadow, then meta shadow.
  return within(0x010000000000, 0x200000000000) || within(0x300000000000, 0x400000000000);
#else
  (void)within;
  return false;
#endif
}

// The writable mappings, minus the kernel's pages that cannot be read through mem.
std::vector<Range> writable_ranges(pid_t pid, std::string& failure) {
  const std::string path = pid == 0 ? "/proc/self/maps" : "/proc/" + std::to_string(pid) + "/maps";
  std::ifstream maps(path);
  if (!maps) {
    failure = "cannot open " + path;
    return {};
  }
  std::vector<Range> ranges;
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string span, perms, offset, device, inode, name;
    fields >> span >> perms >> offset >> device >> inode;
    std::getline(fields >> std::ws, name);
    if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') continue;
    if (name == "[vvar]" || name == "[vvar_vclock]" || name == "[vsyscall]") continue;
    const auto dash = span.find('-');
    const Range range{std::stoull(span.substr(0, dash), nullptr, 16), std::stoull(span.substr(dash + 1), nullptr, 16)};
    if (!in_sanitizer_shadow(range.begin, range.end)) ranges.push_back(range);
  }
  return ranges;
}

// Counts the masked needle in `chunk` (already masked) at the starts in [from, to).
std::size_t count_from(const unsigned char* chunk, std::size_t size, std::size_t from, std::size_t to,
                       const core::SecretString& needle) {
  std::size_t count = 0;
  const std::size_t length = needle.size();
  std::size_t pos = from;
  while (pos < to && pos + length <= size) {
    const void* hit = ::memmem(chunk + pos, size - pos, needle.data(), length);
    if (hit == nullptr) break;
    const std::size_t at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - chunk);
    if (at >= to) break;
    ++count;
    pos = at + 1;
  }
  return count;
}

// The scanner's own buffer: a mapping of its own, so that it is known and left out.
class ScanBuffer {
 public:
  explicit ScanBuffer(std::size_t size) : size_(size) {
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
  }
  ~ScanBuffer() {
    if (data_ == nullptr) return;
    crypto::secure_wipe(data_, size_);
    ::munmap(data_, size_);
  }
  ScanBuffer(const ScanBuffer&) = delete;
  ScanBuffer& operator=(const ScanBuffer&) = delete;
  [[nodiscard]] unsigned char* data() const noexcept { return data_; }
  [[nodiscard]] bool overlaps(const Range& r) const noexcept {
    const auto begin = reinterpret_cast<std::uintptr_t>(data_);
    return r.begin < begin + size_ && begin < r.end;
  }

 private:
  std::size_t size_;
  unsigned char* data_;
};

}  // namespace

FlowCanaries::FlowCanaries(CanarySet& set)
    : master(set.add("master password", "MasterPw")),
      user(set.add("login username", "UserName")),
      hidden(set.add("login password never revealed", "HiddenPw")),
      login_notes(set.add("login notes", "LoginNotes")),
      field(set.add("secret field value", "FieldValue")),
      secret_notes(set.add("secret notes", "SecretNotes")),
      copied(set.add("copied password", "CopiedPw")) {}

std::size_t CanarySet::add(std::string_view name, std::string_view prefix) {
  std::uint8_t suffix[SUFFIX_BYTES];
  crypto::random_bytes(suffix);
  static constexpr char HEX[] = "0123456789abcdef";
  core::SecretString text(prefix);
  text.push_back('-');
  for (std::uint8_t byte : suffix) {
    text.push_back(HEX[byte >> 4]);
    text.push_back(HEX[byte & 0x0f]);
  }
  crypto::secure_wipe(suffix, sizeof suffix);
  if (masked_) {
    for (char* c = text.data(); c != text.data() + text.size(); ++c) *c = static_cast<char>(*c ^ MASK);
  }
  texts_.push_back(std::move(text));
  names_.emplace_back(name);
  return texts_.size() - 1;
}

void CanarySet::toggle_mask() noexcept {
  for (core::SecretString& text : texts_) {
    for (char* c = text.data(); c != text.data() + text.size(); ++c) *c = static_cast<char>(*c ^ MASK);
  }
  masked_ = !masked_;
}

std::string MemoryScan::found(const CanarySet& canaries) const {
  std::string text;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    if (copies[i] > 0) text += canaries.name(i) + ": " + std::to_string(copies[i]) + "\n";
  }
  return text;
}

std::size_t MemoryScan::total() const {
  std::size_t sum = 0;
  for (std::size_t n : copies) sum += n;
  return sum;
}

MemoryScan scan_writable_memory(pid_t pid, const CanarySet& canaries) {
  MemoryScan scan;
  scan.copies.assign(canaries.size(), 0);
  if (!canaries.masked()) {
    scan.failure = "the canaries must be masked while scanning";
    return scan;
  }
  std::size_t longest = 0;
  for (std::size_t i = 0; i < canaries.size(); ++i) longest = std::max(longest, canaries.text(i).size());
  if (longest == 0) return scan;
  const std::size_t carry_max = longest - 1;

  const std::vector<Range> ranges = writable_ranges(pid, scan.failure);
  if (!scan.failure.empty()) return scan;
  const std::string mem_path = pid == 0 ? "/proc/self/mem" : "/proc/" + std::to_string(pid) + "/mem";
  const int mem = ::open(mem_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (mem < 0) {
    scan.denied = errno == EACCES || errno == EPERM;
    scan.failure = "cannot open " + mem_path + ": " + std::strerror(errno);
    return scan;
  }
  ScanBuffer buffer(CHUNK_BYTES + carry_max);
  if (buffer.data() == nullptr) {
    ::close(mem);
    scan.failure = "cannot map the scan buffer";
    return scan;
  }
  unsigned char* const chunk = buffer.data();
  for (const Range& range : ranges) {
    if (pid == 0 && buffer.overlaps(range)) continue;
    ++scan.ranges_read;
    std::size_t carry = 0;  // masked bytes kept from the previous read, at the buffer's start
    for (std::uintptr_t at = range.begin; at < range.end;) {
      const std::size_t want = std::min<std::size_t>(CHUNK_BYTES, range.end - at);
      crypto::secure_wipe(chunk + carry, CHUNK_BYTES + carry_max - carry);
      ssize_t got = ::pread(mem, chunk + carry, want, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // An unreadable page: go on a page later, with nothing carried over it.
        crypto::secure_wipe(chunk, CHUNK_BYTES + carry_max);
        carry = 0;
        at += PAGE_BYTES;
        continue;
      }
      const std::size_t fresh = static_cast<std::size_t>(got);
      for (std::size_t i = carry; i < carry + fresh; ++i) chunk[i] ^= MASK;
      const std::size_t size = carry + fresh;
      // A match counts here unless it lies wholly in the carried bytes (counted last time).
      for (std::size_t i = 0; i < canaries.size(); ++i) {
        const core::SecretString& needle = canaries.text(i);
        const std::size_t first = carry >= needle.size() ? carry - needle.size() + 1 : 0;
        scan.copies[i] += count_from(chunk, size, first, size, needle);
      }
      scan.bytes_read += fresh;
      at += fresh;
      const std::size_t keep = std::min(carry_max, size);
      std::memmove(chunk, chunk + size - keep, keep);
      carry = keep;
    }
    crypto::secure_wipe(chunk, CHUNK_BYTES + carry_max);
  }
  ::close(mem);
  return scan;
}

}  // namespace vault::test
