// generator.hpp — random passwords from chosen character classes, and the options record
// read from the generate command's argument. Stateless and thread-safe; draws from the
// system's random generator. Stores nothing and knows nothing of the vault.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/app_error.hpp"
#include "core/json.hpp"
#include "core/secret_string.hpp"

namespace vault::tools {

inline constexpr std::uint64_t MIN_PASSWORD_LENGTH = 8;
inline constexpr std::uint64_t MAX_PASSWORD_LENGTH = 64;

inline constexpr std::string_view UPPER_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view LOWER_ALPHABET = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view DIGIT_ALPHABET = "0123456789";
inline constexpr std::string_view SYMBOL_ALPHABET = "!@#$%^&*()_+-=[]{}|;:,.<>?";

struct GeneratorConfig {
  std::uint64_t length = 0;
  bool upper = false;
  bool lower = false;
  bool digits = false;
  bool symbols = false;
};

// {"length":n,"upper":b,"lower":b,"digits":b,"symbols":b}, any order, each exactly once;
// other keys are skipped. The failure names the key or the expected type.
[[nodiscard]] core::JsonResult<GeneratorConfig> generator_config_from_json(const core::JsonValue& value);

// `length` characters: one from each chosen class, the rest uniformly from the chosen
// classes' joined alphabets, then shuffled. Fails with Invalid on a length outside 8..64 or
// when no class is chosen.
[[nodiscard]] core::Result<core::SecretString> generate_password_string(const GeneratorConfig& config);

}  // namespace vault::tools
