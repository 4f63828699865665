/*
 * Keeps a login's TOTP setting in memory, converts it to and from its stored JSON, and erases it.
 * Writing and reading share one table of algorithm names, so a name written here is accepted again
 * on the way back. Reading fills a config that already holds the defaults, through a table that
 * ties each JSON key to a field. The destructor runs the same wipe that callers can ask for.
 */
#include "core/totp_config.hpp"

#include <array>

#include "core/json_members.hpp"

namespace vault::core {

namespace {
// The index is the enumerator's value, and the reverse lookup casts an index back, so the order
// must follow TotpAlgorithm: "SHA512" sits at 2 because Sha512 is 2.
constexpr std::array<std::string_view, 3> STORED_NAMES = {"SHA1", "SHA256", "SHA512"};
constexpr std::array<std::string_view, 3> DISPLAY_NAMES = {"Sha1", "Sha256", "Sha512"};
}  // namespace

std::string_view totp_algorithm_stored_name(TotpAlgorithm algorithm) noexcept {
  const auto i = static_cast<std::size_t>(algorithm);
  // A value outside the enumeration gives an empty view instead of reading past the table.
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

// Each optional text is zeroed while it is still engaged, then dropped. The algorithm keeps its
// value.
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

namespace {
std::span<const std::string_view> stored_names() noexcept { return STORED_NAMES; }

constexpr JsonMember<TotpConfig> TOTP_MEMBERS[] = {
    {"secret", true, &read_slot<&TotpConfig::secret>},
    {"issuer", false, &read_slot<&TotpConfig::issuer>},
    {"account", false, &read_slot<&TotpConfig::account>},
    {"algorithm", false, &read_named_slot<&TotpConfig::algorithm, &stored_names>},
    {"digits", false, &read_slot<&TotpConfig::digits>},
    {"period", false, &read_slot<&TotpConfig::period>},
};
}  // namespace

JsonResult<TotpConfig> totp_config_from_json(const JsonValue& value) {
  TotpConfig config;
  // Set before the read, so a member that the read leaves untouched keeps its default.
  config.algorithm = TotpAlgorithm::Sha1;
  config.digits = DEFAULT_TOTP_DIGITS;
  config.period = DEFAULT_TOTP_PERIOD_SECONDS;
  auto read = read_members<TotpConfig>(value, TOTP_MEMBERS, config);
  if (!read) return json_fail(std::move(read.error()));
  return config;
}

}  // namespace vault::core
