// Percent-decoding never fails, always gives valid UTF-8, and leaves a valid UTF-8 text
// without "%" or "+" as it was.
#include "core/unicode.hpp"
#include "fuzz_check.hpp"
#include "tools/otpauth_uri.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vault;
  const std::string_view text = fuzz::as_text(data, size);
  const core::SecretString decoded = tools::percent_decode(text);
  fuzz::check(core::is_valid_utf8(decoded.view()), "decoded text is valid UTF-8");
  if (text.find_first_of("%+") == std::string_view::npos && core::is_valid_utf8(text)) {
    fuzz::check(decoded.view() == text, "a text without escapes stays as it is");
  }
  return 0;
}
