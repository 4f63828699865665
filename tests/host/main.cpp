// vault-host: the back end without a window, driven one JSON line at a time (see README).
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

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
  vault::host::VaultHost host(options, [](std::string_view line) {
    std::cout << line << '\n';
    std::cout.flush();
  });
  std::string line;
  while (std::getline(std::cin, line)) host.handle_line(line);
  host.finish();
  return 0;
}
