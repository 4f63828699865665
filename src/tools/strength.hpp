// strength.hpp — a fixed-rule rating of one password (0 worst to 4 best) with the reasons
// that weaken it: length, character variety, twelve common sequences and runs of one
// character. Stateless and thread-safe. No dictionary and no entropy estimate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vault::tools {

struct PasswordStrength {
  std::uint8_t score = 0;
  std::vector<std::string> reasons;  // fixed texts, never the password
};

[[nodiscard]] PasswordStrength password_strength(std::string_view password);

}  // namespace vault::tools
