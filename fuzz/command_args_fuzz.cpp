// A request's arguments as the bridge delivers them (any bytes), read by every argument
// reader the commands use: each gives a value or the channel's sentence.
#include "commands/command_args.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vault;
  const commands::CommandArgs args("fuzz", fuzz::as_text(data, size));
  for (const std::string_view key : {"password", "current", "next", "id", "field", "uri"}) {
    auto text = commands::read_arg(args, key);
    if (!text) fuzz::check(!text.error().empty(), "a refused text argument carries a sentence");
  }
  auto item = commands::read_item_arg(args);
  if (!item) fuzz::check(!item.error().empty(), "a refused item carries a sentence");
  auto settings = commands::read_settings_arg(args);
  if (!settings) fuzz::check(!settings.error().empty(), "refused settings carry a sentence");
  auto options = commands::read_options_arg(args);
  if (!options) fuzz::check(!options.error().empty(), "refused options carry a sentence");
  return 0;
}
