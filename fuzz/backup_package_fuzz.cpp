// The backup package parser: any bytes give a package or an error. An accepted package keeps
// the vault bytes within their limits, and its vault bytes and counts build a package that
// parses back to the same vault bytes and a fresh manifest.
#include <algorithm>

#include "fuzz_check.hpp"
#include "tools/backup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vault;
  const std::span<const std::uint8_t> file(data, size);
  auto parsed = tools::parse_backup_package(file);
  if (!parsed) return 0;
  const auto& vault_bytes = parsed->vault_bytes;
  fuzz::check(vault_bytes.size() <= size, "the vault part lies inside the file");
  fuzz::check(std::search(file.begin(), file.end(), vault_bytes.begin(), vault_bytes.end()) != file.end() ||
                  vault_bytes.empty(),
              "the vault part is bytes of the file");

  auto rebuilt = tools::build_backup_package(vault_bytes, parsed->manifest.item_count, parsed->manifest.created_at);
  fuzz::check(rebuilt.has_value(), "an accepted package's parts build a package");
  auto reparsed = tools::parse_backup_package(*rebuilt);
  if (vault_bytes.size() < tools::MIN_VAULT_PART_BYTES) {
    // A bare vault file is taken whole, however short; as a package part it is too short.
    fuzz::check(!reparsed.has_value(), "a short vault part is refused inside a package");
    return 0;
  }
  fuzz::check(reparsed.has_value(), "a built package parses");
  fuzz::check(reparsed->vault_bytes == vault_bytes, "the vault part survives a rebuild");
  fuzz::check(reparsed->manifest ==
                  tools::new_backup_manifest(parsed->manifest.item_count, parsed->manifest.created_at),
              "the manifest survives a rebuild");
  return 0;
}
