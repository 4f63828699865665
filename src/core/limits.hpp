// limits.hpp — the limits of the vault's contents and inputs, and the messages that name them:
// the members' lengths, the counts of items and fields, the master password's minimum, the
// settings' allowed values and the TOTP setting's defaults. Constant data; the checks are
// validation.hpp's and the member table's. The limits of whole files stand beside their
// formats (vault_format.hpp, tools/backup.hpp, commands/backup_commands.hpp) and the
// generator's length range beside the generator (tools/generator.hpp).
// The interface keeps its copy in ui/src/lib/limits.ts, which a browser test holds to these
// figures through the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vault::core {

// Lengths in Unicode scalar values: every title, a login's texts, any kind's notes, a contact's
// other texts, a secret field's key, label and value (a long kind's value has more room).
inline constexpr std::size_t TITLE_MAX_CHARS = 200, USERNAME_MAX_CHARS = 200, PASSWORD_MAX_CHARS = 10000,
                             URL_MAX_CHARS = 2048;
inline constexpr std::size_t NOTES_MAX_CHARS = 20000, CONTACT_TEXT_MAX_CHARS = 200;
inline constexpr std::size_t FIELD_KEY_MAX_CHARS = 64, FIELD_LABEL_MAX_CHARS = 100, FIELD_VALUE_MAX_CHARS = 10000,
                             LONG_FIELD_VALUE_MAX_CHARS = 50000;

// Counts, and the master password's minimum length (scalar values too).
inline constexpr std::size_t MAX_ITEMS = 10000, MAX_SECRET_FIELDS = 30, MIN_MASTER_PASSWORD_CHARS = 12;

inline constexpr std::array<std::uint8_t, 5> AUTO_LOCK_MINUTES = {1, 5, 15, 30, 60};
inline constexpr std::array<std::uint8_t, 5> CLIPBOARD_CLEAR_SECONDS = {10, 20, 30, 60, 90};

// A TOTP setting read without digits or period, and the digit counts an input may give.
inline constexpr std::uint8_t DEFAULT_TOTP_DIGITS = 6, MIN_TOTP_DIGITS = 6, MAX_TOTP_DIGITS = 8;
inline constexpr std::uint32_t DEFAULT_TOTP_PERIOD_SECONDS = 30;

// "A secret can have at most 30 fields."
[[nodiscard]] std::string too_many_fields_message();
// "Vault exceeds 10,000 items limit."
[[nodiscard]] std::string too_many_items_message();
// "<subject> must be at least 12 characters." ("Master password", "New master password").
[[nodiscard]] std::string short_master_password_message(std::string_view subject);
// "<name> must be 1, 5, 15, 30, or 60."
[[nodiscard]] std::string allowed_values_message(std::string_view name, std::span<const std::uint8_t> allowed);

}  // namespace vault::core
