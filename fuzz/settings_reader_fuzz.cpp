// The settings reader on any text: accepted settings write back to JSON that reads to the
// same settings, and the text and value readers agree.
#include <string>

#include "core/settings.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vault;
  const std::string_view text = fuzz::as_text(data, size);
  auto settings = core::settings_from_json(text);
  if (auto document = core::parse_json(text)) {
    auto from_value = core::settings_from_json(*document);
    fuzz::check(from_value.has_value() == settings.has_value(), "text and value readers agree");
    if (settings) fuzz::check(*from_value == *settings, "text and value readers read the same");
  }
  if (!settings) return 0;
  core::JsonWriter writer;
  core::settings_to_json(*settings, writer);
  auto again = core::settings_from_json(std::string(writer.view()));
  fuzz::check(again.has_value() && *again == *settings, "written settings read back the same");
  return 0;
}
