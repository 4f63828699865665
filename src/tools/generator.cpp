#include "tools/generator.hpp"

#include <array>
#include <limits>

#include "core/json_members.hpp"
#include "core/unicode.hpp"
#include "crypto/secure_memory.hpp"
#include "tools/random_choice.hpp"

namespace vault::tools {

namespace {
core::JsonResult<void> read_length(const core::JsonValue& value, std::string_view key, GeneratorConfig& config) {
  auto length = core::json_uint(value, key, std::numeric_limits<std::uint64_t>::max());
  if (!length) return tl::unexpected(length.error());
  config.length = *length;
  return {};
}

template <bool GeneratorConfig::*Flag>
core::JsonResult<void> read_flag(const core::JsonValue& value, std::string_view key, GeneratorConfig& config) {
  auto flag = core::json_bool(value, key);
  if (!flag) return tl::unexpected(flag.error());
  config.*Flag = *flag;
  return {};
}

// Every member is required; they are looked up in this order.
constexpr core::JsonMember<GeneratorConfig> GENERATOR_MEMBERS[] = {
    {"length", true, &read_length},
    {"upper", true, &read_flag<&GeneratorConfig::upper>},
    {"lower", true, &read_flag<&GeneratorConfig::lower>},
    {"digits", true, &read_flag<&GeneratorConfig::digits>},
    {"symbols", true, &read_flag<&GeneratorConfig::symbols>},
};
}  // namespace

core::JsonResult<GeneratorConfig> generator_config_from_json(const core::JsonValue& value) {
  GeneratorConfig config;
  auto read = core::read_members<GeneratorConfig>(value, GENERATOR_MEMBERS, config, core::ReadOrder::TableOrder);
  if (!read) return tl::unexpected(read.error());
  return config;
}

core::Result<core::SecretString> generate_password_string(const GeneratorConfig& config) {
  if (config.length < MIN_PASSWORD_LENGTH || config.length > MAX_PASSWORD_LENGTH) {
    return core::fail(core::ErrorCode::Invalid, "Password length must be between 8 and 64 characters.");
  }
  const std::array<std::pair<bool, std::string_view>, 4> classes{{{config.upper, UPPER_ALPHABET},
                                                                  {config.lower, LOWER_ALPHABET},
                                                                  {config.digits, DIGIT_ALPHABET},
                                                                  {config.symbols, SYMBOL_ALPHABET}}};
  std::string pool;  // public alphabets only
  for (const auto& [chosen, alphabet] : classes) {
    if (chosen) pool.append(alphabet);
  }
  if (pool.empty()) return core::fail(core::ErrorCode::Invalid, "At least one character class must be selected.");

  crypto::SecretBytes bytes;
  bytes.reserve(static_cast<std::size_t>(config.length));
  // One of each chosen class first, so every class is present; the shuffle spreads them.
  for (const auto& [chosen, alphabet] : classes) {
    if (chosen) bytes.push_back(static_cast<std::uint8_t>(alphabet[uniform_index(alphabet.size())]));
  }
  while (bytes.size() < config.length) {
    bytes.push_back(static_cast<std::uint8_t>(pool[uniform_index(pool.size())]));
  }
  shuffle_bytes(bytes);

  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!core::is_valid_utf8(text)) return core::fail(core::ErrorCode::Invalid, "Failed to construct password string.");
  return core::SecretString(text);
}

}  // namespace vault::tools
