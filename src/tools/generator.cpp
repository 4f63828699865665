/*
 * Turns an options record into a random password held in wiping buffers, with only the public
 * alphabets in an ordinary string. Reading the options from JSON does not check the length range
 * or that a class is chosen; generate_password_string does so before it draws anything.
 */
#include "tools/generator.hpp"

#include <array>
#include <limits>
#include <string>

#include "core/json_members.hpp"
#include "core/unicode.hpp"
#include "crypto/secure_memory.hpp"
#include "tools/random_choice.hpp"

namespace vault::tools {

namespace {
// Every member is required; the first missing one in this order is reported.
constexpr core::JsonMember<GeneratorConfig> GENERATOR_MEMBERS[] = {
    {"length", true, &core::read_slot<&GeneratorConfig::length>},
    {"upper", true, &core::read_slot<&GeneratorConfig::upper>},
    {"lower", true, &core::read_slot<&GeneratorConfig::lower>},
    {"digits", true, &core::read_slot<&GeneratorConfig::digits>},
    {"symbols", true, &core::read_slot<&GeneratorConfig::symbols>},
};
}  // namespace

core::JsonResult<GeneratorConfig> generator_config_from_json(const core::JsonValue& value) {
  GeneratorConfig config;
  auto read = core::read_members<GeneratorConfig>(value, GENERATOR_MEMBERS, config);
  if (!read) return tl::unexpected(read.error());
  return config;
}

core::Result<core::SecretString> generate_password_string(const GeneratorConfig& config) {
  // The minimum of 8 also exceeds the four classes, so the one-of-each step below cannot overshoot
  // the requested length.
  if (config.length < MIN_PASSWORD_LENGTH || config.length > MAX_PASSWORD_LENGTH) {
    return core::fail(core::ErrorCode::Invalid, "Password length must be between " +
                                                    std::to_string(MIN_PASSWORD_LENGTH) + " and " +
                                                    std::to_string(MAX_PASSWORD_LENGTH) + " characters.");
  }
  const std::array<std::pair<bool, std::string_view>, 4> classes{{{config.upper, UPPER_ALPHABET},
                                                                  {config.lower, LOWER_ALPHABET},
                                                                  {config.digits, DIGIT_ALPHABET},
                                                                  {config.symbols, SYMBOL_ALPHABET}}};
  std::string pool;  // public alphabets only
  for (const auto& [chosen, alphabet] : classes) {
    // With all four classes the pool has 88 characters, so a draw from it gives a digit 10 times
    // in 88 on average.
    if (chosen) pool.append(alphabet);
  }
  if (pool.empty()) return core::fail(core::ErrorCode::Invalid, "At least one character class must be selected.");

  crypto::SecretBytes bytes;
  // Room for the full length up front, so the buffer need not be reallocated while it holds
  // password characters.
  bytes.reserve(static_cast<std::size_t>(config.length));
  // One of each chosen class first, so every class is present; the shuffle spreads them.
  for (const auto& [chosen, alphabet] : classes) {
    if (chosen) bytes.push_back(static_cast<std::uint8_t>(alphabet[uniform_index(alphabet.size())]));
  }
  // A length of 8 with four classes leaves 4 characters to draw here.
  while (bytes.size() < config.length) {
    bytes.push_back(static_cast<std::uint8_t>(pool[uniform_index(pool.size())]));
  }
  // Without the shuffle the first character would be an upper-case letter whenever that class is
  // chosen.
  shuffle_bytes(bytes);

  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Characters are drawn as single bytes, which works because the alphabets are ASCII; a
  // multi-byte character added to one could be split and fail here.
  if (!core::is_valid_utf8(text)) return core::fail(core::ErrorCode::Invalid, "Failed to construct password string.");
  return core::SecretString(text);
}

}  // namespace vault::tools
