/*
 * Computes the one-time code of a stored setting for a given time and writes it as JSON.
 * unix_seconds_of turns a clock reading into the seconds that generate_code takes, and
 * encode_totp_code serialises its result. generate_code numbers the current period, runs HMAC over
 * that number with the decoded secret as key, and cuts the tag down to a few decimal digits.
 */
#include "tools/totp.hpp"

#include <array>

#include "core/json.hpp"
#include "tools/hmac.hpp"

namespace vault::tools {

namespace {
crypto::DigestAlgorithm digest_of(core::TotpAlgorithm algorithm) noexcept {
  switch (algorithm) {
    case core::TotpAlgorithm::Sha1: return crypto::DigestAlgorithm::Sha1;
    case core::TotpAlgorithm::Sha256: return crypto::DigestAlgorithm::Sha256;
    case core::TotpAlgorithm::Sha512: return crypto::DigestAlgorithm::Sha512;
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return crypto::DigestAlgorithm::Sha1;
}
}  // namespace

core::TotpResult<TotpCode> generate_code(const core::TotpConfig& config, std::uint64_t unix_seconds) {
  // The fallback also keeps the divisions below from dividing by zero.
  const std::uint32_t period = config.period == 0 ? core::DEFAULT_TOTP_PERIOD_SECONDS : config.period;
  const std::uint8_t digits = (config.digits >= core::MIN_TOTP_DIGITS && config.digits <= core::MAX_TOTP_DIGITS)
                                  ? config.digits
                                  : core::DEFAULT_TOTP_DIGITS;
  // At 59 seconds with a period of 30, counter is 1 and remainder 29, so one second remains.
  const std::uint64_t counter = unix_seconds / period;
  const auto remainder = static_cast<std::uint32_t>(unix_seconds % period);

  auto key = core::base32_decode(config.secret.view());
  if (!key) return tl::unexpected(key.error());

  std::array<std::uint8_t, 8> message{};
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Big-endian: the first byte takes the counter shifted by 56 bits, the last one the lowest 8
    // bits.
    message[i] = static_cast<std::uint8_t>(counter >> (8 * (message.size() - 1 - i)));
  }
  const crypto::SecretBytes tag = hmac(digest_of(config.algorithm), *key, message);

  // Dynamic truncation: the offset comes from the tag's last byte.
  const std::size_t offset = tag.back() & 0x0Fu;
  // offset is at most 15, so the last index read is 18, inside even SHA-1's 20-byte tag. The 0x7F
  // mask drops the top bit and leaves a 31-bit number.
  std::uint32_t value = (static_cast<std::uint32_t>(tag[offset] & 0x7Fu) << 24) |
                        (static_cast<std::uint32_t>(tag[offset + 1]) << 16) |
                        (static_cast<std::uint32_t>(tag[offset + 2]) << 8) |
                        static_cast<std::uint32_t>(tag[offset + 3]);
  std::uint32_t modulus = 1;
  for (std::uint8_t i = 0; i < digits; ++i) modulus *= 10;
  value %= modulus;

  TotpCode code;
  std::array<char, 8> text{};
  // Filled from the right, so leading zeros survive: 4217 with six digits becomes "004217". The
  // buffer holds 8 characters, which MAX_TOTP_DIGITS must not exceed.
  for (std::size_t i = digits; i > 0; --i) {
    text[i - 1] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  code.code.assign(std::string_view(text.data(), digits));
  crypto::secure_wipe(text.data(), text.size());
  code.remaining_seconds = period - remainder;
  code.period = period;
  return code;
}

core::TotpResult<std::uint64_t> unix_seconds_of(std::chrono::system_clock::time_point instant) {
  const auto since_epoch = instant.time_since_epoch();
  // Checked before the cast, which truncates towards zero and would turn half a second before the
  // epoch into a valid 0.
  if (since_epoch < std::chrono::system_clock::duration::zero()) {
    return tl::unexpected(core::TotpError{core::TotpError::Kind::ClockBackwards, {}});
  }
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

core::SecretString encode_totp_code(TotpCode code) {
  core::JsonWriter writer(64);
  writer.start_object();
  writer.member("code", code.code);
  writer.member_uint("remaining_seconds", code.remaining_seconds);
  writer.member_uint("period", code.period);
  writer.end_object();
  return writer.take_secret();
}

}  // namespace vault::tools
