#include "core/validation.hpp"

#include <string>

#include "core/unicode.hpp"

namespace vault::core {

namespace {
constexpr std::size_t TITLE_MAX_CHARS = 200;
constexpr std::size_t USERNAME_MAX_CHARS = 200;
constexpr std::size_t PASSWORD_MAX_CHARS = 10000;
constexpr std::size_t URL_MAX_CHARS = 2048;
constexpr std::size_t NOTES_MAX_CHARS = 20000;
constexpr std::size_t CONTACT_TEXT_MAX_CHARS = 200;
constexpr std::size_t FIELD_KEY_MAX_CHARS = 64;
constexpr std::size_t FIELD_LABEL_MAX_CHARS = 100;
constexpr std::size_t FIELD_VALUE_MAX_CHARS = 10000;
constexpr std::size_t LONG_FIELD_VALUE_MAX_CHARS = 50000;

Status required_error(std::string_view label) {
  return fail(ErrorCode::Invalid, std::string(label) + " is required.");
}

Status optional_max_length(const std::optional<SecretString>& text, std::string_view label, std::size_t limit) {
  if (!text) return {};
  return check_max_length(text->view(), label, limit);
}

Status validate_password(const Password& login) {
  if (auto s = check_required(login.title.view(), "Title", TITLE_MAX_CHARS); !s) return s;
  if (auto s = check_max_length(login.username.view(), "Username", USERNAME_MAX_CHARS); !s) return s;
  // Only emptiness is refused: a password of blanks is still a password.
  if (login.password.empty()) return required_error("Password");
  if (auto s = check_max_length(login.password.view(), "Password", PASSWORD_MAX_CHARS); !s) return s;
  if (auto s = optional_max_length(login.url, "URL", URL_MAX_CHARS); !s) return s;
  if (auto s = optional_max_length(login.notes, "Notes", NOTES_MAX_CHARS); !s) return s;
  if (login.totp) {
    auto decoded = base32_decode(login.totp->secret.view());
    if (!decoded) return tl::unexpected(totp_secret_error(decoded.error()));
  }
  return {};
}

Status validate_contact(const Contact& contact) {
  if (auto s = check_required(contact.name.view(), "Name", CONTACT_TEXT_MAX_CHARS); !s) return s;
  if (contact.email) {
    if (auto s = check_max_length(contact.email->view(), "Email", CONTACT_TEXT_MAX_CHARS); !s) return s;
    const std::string_view email = contact.email->view();
    if (!email.empty() && email.find('@') == std::string_view::npos) {
      return fail(ErrorCode::Invalid, "Email must contain an '@' sign.");
    }
  }
  if (auto s = optional_max_length(contact.phone, "Phone", CONTACT_TEXT_MAX_CHARS); !s) return s;
  if (auto s = optional_max_length(contact.company, "Company", CONTACT_TEXT_MAX_CHARS); !s) return s;
  return optional_max_length(contact.notes, "Notes", NOTES_MAX_CHARS);
}

Status validate_secret(const Secret& secret) {
  if (auto s = check_required(secret.title.view(), "Title", TITLE_MAX_CHARS); !s) return s;
  if (secret.fields.size() > MAX_SECRET_FIELDS) {
    return fail(ErrorCode::Invalid, "A secret can have at most 30 fields.");
  }
  for (const Field& field : secret.fields) {
    if (auto s = check_required(field.key.view(), "Field key", FIELD_KEY_MAX_CHARS); !s) return s;
    if (auto s = check_required(field.label.view(), "Field label", FIELD_LABEL_MAX_CHARS); !s) return s;
    const bool long_kind = field.kind == FieldKind::LongText || field.kind == FieldKind::LongSecret;
    const std::size_t limit = long_kind ? LONG_FIELD_VALUE_MAX_CHARS : FIELD_VALUE_MAX_CHARS;
    // Reported under the field's own label, as stored.
    if (auto s = check_max_length(field.value.view(), field.label.view(), limit); !s) return s;
  }
  return optional_max_length(secret.notes, "Notes", NOTES_MAX_CHARS);
}

Status validate_content(const Password& login) { return validate_password(login); }
Status validate_content(const Contact& contact) { return validate_contact(contact); }
Status validate_content(const Secret& secret) { return validate_secret(secret); }
}  // namespace

Status check_required(std::string_view text, std::string_view label, std::size_t limit) {
  const std::string_view trimmed = trim_whitespace(text);
  if (trimmed.empty()) return required_error(label);
  return check_max_length(trimmed, label, limit);
}

Status check_max_length(std::string_view text, std::string_view label, std::size_t limit) {
  // A text of at most `limit` bytes cannot hold more than `limit` characters.
  if (text.size() <= limit || char_count(text) <= limit) return {};
  return fail(ErrorCode::Invalid,
              std::string(label) + " exceeds maximum length of " + std::to_string(limit) + " characters.");
}

AppError totp_secret_error(const TotpError& error) {
  return invalid_error("Invalid TOTP secret: " + totp_error_text(error));
}

Status validate_item(const Item& item) {
  return std::visit([](const auto& content) { return validate_content(content); }, item.data);
}

Status validate_settings(const Settings& settings) {
  switch (settings.auto_lock_min) {
    case 1: case 5: case 15: case 30: case 60:
      break;
    default:
      return fail(ErrorCode::Invalid, "auto_lock_min must be 1, 5, 15, 30, or 60.");
  }
  switch (settings.clipboard_clear_s) {
    case 10: case 20: case 30: case 60: case 90:
      break;
    default:
      return fail(ErrorCode::Invalid, "clipboard_clear_s must be 10, 20, 30, 60, or 90.");
  }
  return {};
}

Status validate_payload(const Payload& payload) {
  if (payload.v != PAYLOAD_VERSION) return fail(ErrorCode::Unsupported, "Unsupported payload version.");
  if (payload.items.size() > MAX_ITEMS) return fail(ErrorCode::Invalid, "Vault exceeds 10,000 items limit.");
  if (auto s = validate_settings(payload.settings); !s) return s;
  for (const Item& item : payload.items) {
    if (auto s = validate_item(item); !s) return s;
  }
  return {};
}

}  // namespace vault::core
