// The save_item argument reader on any JSON text: an item input or a reason.
#include "core/item_input.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vault;
  auto document = core::parse_json(fuzz::as_text(data, size));
  if (!document) return 0;
  auto input = core::item_input_from_json(*document);
  if (!input) fuzz::check(!input.error().empty(), "a refused item carries a reason");
  return 0;
}
