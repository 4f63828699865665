// The stored payload reader: whatever it accepts writes back to JSON that it accepts again,
// and that second reading writes the very same bytes.
#include <string>

#include "core/payload.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vault;
  auto first = core::payload_from_json(fuzz::as_text(data, size));
  if (!first) return 0;
  core::JsonWriter first_writer;
  core::payload_to_json(*first, first_writer);
  const std::string written(first_writer.view());

  auto second = core::payload_from_json(written);
  fuzz::check(second.has_value(), "a written payload reads again");
  core::JsonWriter second_writer;
  core::payload_to_json(*second, second_writer);
  fuzz::check(second_writer.view() == written, "reading and writing again gives the same bytes");
  return 0;
}
