// vault-host: the back end without a window, driven one JSON line at a time (see README).
// Request lines carry passwords and item texts and reply lines carry what the vault holds, so
// both go through read(2) and write(2) from wiping buffers: stdio's and iostream's own buffers
// would keep the last lines long after the vault is locked.
#include <cerrno>
#include <cstdio>
#include <string_view>

#include <unistd.h>

#include "core/secret_string.hpp"
#include "crypto/secure_memory.hpp"
#include "host/vault_host.hpp"

namespace {

constexpr std::size_t READ_CHUNK_BYTES = 4096;

int usage() {
  constexpr std::string_view TEXT = "usage: vault-host --data-dir DIR [--manual-time] [--cheap-kdf]\n";
  (void)!::write(STDERR_FILENO, TEXT.data(), TEXT.size());
  return 2;
}

// One write(2) per line, so a reader never sees half a line.
void write_line(std::string_view line) {
  vault::core::SecretString text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// Reads stdin to its end and hands over each line without its line break (a last line
// without one too). Every byte read is wiped once its line has been handled.
void read_lines(vault::host::VaultHost& host) {
  vault::core::SecretString pending;
  char chunk[READ_CHUNK_BYTES];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(std::string_view(chunk, static_cast<std::size_t>(n)));
    vault::crypto::secure_wipe(chunk, sizeof chunk);
    const std::string_view text = pending.view();
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
      host.handle_line(text.substr(start, end - start));
    }
    if (start > 0) {
      vault::core::SecretString rest(text.substr(start));
      pending = std::move(rest);  // the handled lines are wiped with the old buffer
    }
  }
  vault::crypto::secure_wipe(chunk, sizeof chunk);
  if (!pending.empty()) host.handle_line(pending.view());
}

}  // namespace

int main(int argc, char** argv) {
  vault::host::HostOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      options.data_dir = argv[++i];
    } else if (arg == "--manual-time") {
      options.manual_time = true;
    } else if (arg == "--cheap-kdf") {
      options.cheap_kdf = true;
    } else {
      return usage();
    }
  }
  if (options.data_dir.empty()) return usage();

  vault::host::VaultHost host(options, write_line);
  read_lines(host);
  host.finish();
  return 0;
}
