#include "core/totp_config.hpp"

#include <array>

namespace vault::core {

namespace {
constexpr std::array<std::string_view, 3> STORED_NAMES = {"SHA1", "SHA256", "SHA512"};
constexpr std::array<std::string_view, 3> DISPLAY_NAMES = {"Sha1", "Sha256", "Sha512"};

constexpr std::uint8_t DEFAULT_DIGITS = 6;
constexpr std::uint32_t DEFAULT_PERIOD_S = 30;
}  // namespace

std::string_view totp_algorithm_stored_name(TotpAlgorithm algorithm) noexcept {
  const auto i = static_cast<std::size_t>(algorithm);
  return i < STORED_NAMES.size() ? STORED_NAMES[i] : std::string_view();
}

std::string_view totp_algorithm_display_name(TotpAlgorithm algorithm) noexcept {
  const auto i = static_cast<std::size_t>(algorithm);
  return i < DISPLAY_NAMES.size() ? DISPLAY_NAMES[i] : std::string_view();
}

std::optional<TotpAlgorithm> totp_algorithm_from_stored_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < STORED_NAMES.size(); ++i) {
    if (STORED_NAMES[i] == name) return static_cast<TotpAlgorithm>(i);
  }
  return std::nullopt;
}

void TotpConfig::wipe() noexcept {
  secret.wipe();
  if (issuer) {
    issuer->wipe();
    issuer.reset();
  }
  if (account) {
    account->wipe();
    account.reset();
  }
  digits = 0;
  period = 0;
}

void totp_config_to_json(const TotpConfig& config, JsonWriter& writer) {
  writer.start_object();
  writer.member("secret", config.secret);
  if (config.issuer) writer.member("issuer", *config.issuer);
  if (config.account) writer.member("account", *config.account);
  writer.member("algorithm", totp_algorithm_stored_name(config.algorithm));
  writer.member_uint("digits", config.digits);
  writer.member_uint("period", config.period);
  writer.end_object();
}

JsonResult<TotpConfig> totp_config_from_json(const JsonValue& value) {
  auto object = JsonObject::open(value);
  if (!object) return json_fail(std::move(object.error()));

  TotpConfig config;
  config.algorithm = TotpAlgorithm::Sha1;
  config.digits = DEFAULT_DIGITS;
  config.period = DEFAULT_PERIOD_S;
  bool has_secret = false;

  for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
    const std::string_view key = json_string_view(m->name);
    const JsonValue& v = m->value;
    if (key == "secret") {
      auto secret = json_secret(v, key);
      if (!secret) return json_fail(std::move(secret.error()));
      config.secret = std::move(*secret);
      has_secret = true;
    } else if (key == "issuer" || key == "account") {
      auto text = json_optional_secret(v, key);
      if (!text) return json_fail(std::move(text.error()));
      (key == "issuer" ? config.issuer : config.account) = std::move(*text);
    } else if (key == "algorithm") {
      if (!v.IsString()) return json_fail("invalid type for `algorithm`: " + json_type_name(v) + ", expected a string");
      const auto algorithm = totp_algorithm_from_stored_name(json_string_view(v));
      if (!algorithm) return json_fail("unknown variant for `algorithm`, expected one of SHA1, SHA256, SHA512");
      config.algorithm = *algorithm;
    } else if (key == "digits") {
      auto digits = json_uint(v, key, 255);
      if (!digits) return json_fail(std::move(digits.error()));
      config.digits = static_cast<std::uint8_t>(*digits);
    } else if (key == "period") {
      auto period = json_uint(v, key, 4294967295u);
      if (!period) return json_fail(std::move(period.error()));
      config.period = static_cast<std::uint32_t>(*period);
    }
    // Any other member is skipped with its value.
  }
  if (!has_secret) return json_fail(missing_member("secret"));
  return config;
}

}  // namespace vault::core
