// The backup manifest reader on any text: a manifest or a reason, never a crash.
#include "fuzz_check.hpp"
#include "tools/backup.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vault;
  auto manifest = tools::backup_manifest_from_json(fuzz::as_text(data, size));
  if (!manifest) fuzz::check(!manifest.error().empty(), "a refused manifest carries a reason");
  return 0;
}
