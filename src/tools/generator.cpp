#include "tools/generator.hpp"

#include <array>
#include <limits>

#include "core/unicode.hpp"
#include "crypto/secure_memory.hpp"
#include "tools/random_choice.hpp"

namespace vault::tools {

namespace {
core::JsonResult<bool> read_flag(const core::JsonObject& object, std::string_view key) {
  const core::JsonValue* value = object.find(key);
  if (value == nullptr) return core::json_fail(core::missing_member(key));
  return core::json_bool(*value, key);
}
}  // namespace

core::JsonResult<GeneratorConfig> generator_config_from_json(const core::JsonValue& value) {
  auto object = core::JsonObject::open(value);
  if (!object) return tl::unexpected(object.error());

  GeneratorConfig config;
  const core::JsonValue* length = object->find("length");
  if (length == nullptr) return core::json_fail(core::missing_member("length"));
  auto read_length = core::json_uint(*length, "length", std::numeric_limits<std::uint64_t>::max());
  if (!read_length) return tl::unexpected(read_length.error());
  config.length = *read_length;

  struct FlagField {
    std::string_view key;
    bool GeneratorConfig::*field;
  };
  constexpr std::array<FlagField, 4> FLAGS{{{"upper", &GeneratorConfig::upper},
                                            {"lower", &GeneratorConfig::lower},
                                            {"digits", &GeneratorConfig::digits},
                                            {"symbols", &GeneratorConfig::symbols}}};
  for (const auto& flag : FLAGS) {
    auto read = read_flag(*object, flag.key);
    if (!read) return tl::unexpected(read.error());
    config.*flag.field = *read;
  }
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
