// What the user types or pastes as a TOTP setting (a bare Base32 secret or an otpauth URI).
// An accepted setting holds a secret that decodes and usable digits and period, and its
// stored JSON reads back to the same setting. The callers hand over text from parsed JSON,
// always valid UTF-8; a bare secret keeps the bytes it was given, so only such text is
// expected to store as JSON.
#include <string>

#include "core/totp_secret.hpp"
#include "core/unicode.hpp"
#include "fuzz_check.hpp"
#include "tools/otpauth_uri.hpp"

namespace {

using namespace vault;

std::string stored_json(const core::TotpConfig& config) {
  core::JsonWriter writer;
  core::totp_config_to_json(config, writer);
  return std::string(writer.view());
}

void check_setting(const core::TotpConfig& config, bool valid_utf8) {
  fuzz::check(core::base32_decode(config.secret.view()).has_value(), "an accepted secret decodes");
  fuzz::check(config.digits >= 6 && config.digits <= 8, "digits are 6 to 8");
  fuzz::check(config.period > 0, "the period is positive");
  if (!valid_utf8) return;
  const std::string json = stored_json(config);
  auto document = core::parse_json(json);
  fuzz::check(document.has_value(), "a stored setting is JSON");
  auto read = core::totp_config_from_json(*document);
  fuzz::check(read.has_value(), "a stored setting reads back");
  fuzz::check(stored_json(*read) == json, "a stored setting reads back unchanged");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const bool valid_utf8 = core::is_valid_utf8(text);
  auto input = tools::parse_totp_input(text);
  if (input) check_setting(*input, valid_utf8);
  else fuzz::check(input.error().code == core::ErrorCode::Invalid, "a refused setting is Invalid");

  auto uri = tools::parse_otpauth_uri(text);
  if (uri) check_setting(*uri, true);
  return 0;
}
