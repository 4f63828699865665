#include "core/limits.hpp"

#include <string_view>

namespace vault::core {

namespace {
// Plain decimal with a comma between thousands, as the messages write counts.
// Appended digit by digit: GCC 12 at -O3 takes an insert into the middle for an overlapping
// copy (-Wrestrict) and refuses the optimised build.
std::string with_thousands(std::size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}
}  // namespace

std::string too_many_fields_message() {
  return "A secret can have at most " + std::to_string(MAX_SECRET_FIELDS) + " fields.";
}

std::string too_many_items_message() { return "Vault exceeds " + with_thousands(MAX_ITEMS) + " items limit."; }

std::string short_master_password_message(std::string_view subject) {
  return std::string(subject) + " must be at least " + std::to_string(MIN_MASTER_PASSWORD_CHARS) + " characters.";
}

std::string allowed_values_message(std::string_view name, std::span<const std::uint8_t> allowed) {
  std::string message = std::string(name) + " must be ";
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    if (i > 0) message += i + 1 == allowed.size() ? ", or " : ", ";
    message += std::to_string(allowed[i]);
  }
  return message + ".";
}

}  // namespace vault::core
