// Base32 decoding of what the user typed: bytes or an error, never more than five bits per
// input byte, and an error's text is valid UTF-8 (it is shown to the user).
#include "core/totp_secret.hpp"
#include "core/unicode.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vault;
  auto decoded = core::base32_decode(fuzz::as_text(data, size));
  if (decoded) {
    fuzz::check(!decoded->empty(), "a decoded secret is not empty");
    fuzz::check(decoded->size() <= size * 5 / 8, "five bits per input byte at most");
  } else {
    fuzz::check(core::is_valid_utf8(core::totp_error_text(decoded.error())), "the error text is valid UTF-8");
  }
  return 0;
}
