// page-policy: prints the Content-Security-Policy header the program sends with its page, for
// a page whose script hashes are given ('sha256-…', quotes included), so that a test server can
// send the very same header. Joins them with the program's own configuration code.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/asset_set.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> every_page;
  std::vector<std::string> page;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--module" && i + 1 < argc) {
      every_page.emplace_back(argv[++i]);
    } else if (arg == "--inline" && i + 1 < argc) {
      page.emplace_back(argv[++i]);
    } else {
      std::cerr << "usage: page-policy [--module HASH]... [--inline HASH]...\n";
      return 2;
    }
  }
  const std::vector<std::string_view> every_view(every_page.begin(), every_page.end());
  const std::vector<std::string_view> page_view(page.begin(), page.end());
  const vault::config::EmbeddedAsset index{"/index.html", vault::config::CONTENT_TYPE_HTML, {}, 0, page_view};
  const vault::config::AssetSet assets{std::span<const vault::config::EmbeddedAsset>(&index, 1), every_view, {}};
  std::cout << vault::config::page_content_security_policy(assets, index) << '\n';
  return 0;
}
