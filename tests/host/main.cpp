// vault-host: the back end without a window, driven one JSON line at a time (see README).
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "host/vault_host.hpp"

namespace {
int usage() {
  std::cerr << "usage: vault-host --data-dir DIR [--manual-time] [--cheap-kdf]\n";
  return 2;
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

  std::ios::sync_with_stdio(false);
  // Replies are written from the worker threads; reading stdin must not flush a shared stream.
  std::cin.tie(nullptr);
  // One write(2) per line, so a reader never sees half a line.
  vault::host::VaultHost host(options, [](std::string_view line) {
    std::string text(line);
    text += '\n';
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
  });
  std::string line;
  while (std::getline(std::cin, line)) host.handle_line(line);
  host.finish();
  return 0;
}
