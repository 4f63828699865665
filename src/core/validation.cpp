/*
 * Checks vault contents and reports the first rule that is broken. A payload check goes from
 * version and item count to the settings and then to each item, whose variant picks the member
 * table to walk. Each table entry can bring a text rule, a check function of its own, or both. The
 * length and blank checks underneath are also usable alone.
 */
#include "core/validation.hpp"

#include <algorithm>
#include <string>

#include "core/item_model.hpp"
#include "core/unicode.hpp"

namespace vault::core {

namespace {
Status required_error(std::string_view label) {
  return fail(ErrorCode::Invalid, std::string(label) + " is required.");
}

// NotBlank ignores surrounding white space and NotEmpty does not: three spaces pass NotEmpty but
// fail NotBlank. An empty Email passes, so the address is optional; otherwise only the presence of
// '@' is tested, after the length.
template <typename Content, typename Input>
Status check_text(const ItemMember<Content, Input>& member, const SecretString& text) {
  switch (member.rule) {
    case TextRule::Any:
      return check_max_length(text.view(), member.label, member.max_chars);
    case TextRule::NotBlank:
      return check_required(text.view(), member.label, member.max_chars);
    case TextRule::NotEmpty:
      if (text.empty()) return required_error(member.label);
      return check_max_length(text.view(), member.label, member.max_chars);
    case TextRule::Email: {
      if (auto s = check_max_length(text.view(), member.label, member.max_chars); !s) return s;
      if (!text.empty() && text.view().find('@') == std::string_view::npos) {
        return fail(ErrorCode::Invalid, "Email must contain an '@' sign.");
      }
      return {};
    }
  }
  return {};
}
}  // namespace

// Runs in table order and stops at the first failure, so the order of the table decides which
// message the user sees. A null text or check means the entry has no such rule.
template <typename Content>
Status validate_members(const Content& content) {
  for (const auto& member : members_of<Content>()) {
    if (member.text != nullptr) {
      // An absent optional text has nothing to check.
      if (const SecretString* text = member.text(content)) {
        if (auto s = check_text(member, *text); !s) return s;
      }
    }
    if (member.check != nullptr) {
      if (auto s = member.check(content); !s) return s;
    }
  }
  return {};
}

// The template's body is visible only in this source file, so a record type validated from
// elsewhere needs a line here or the program will not link.
template Status validate_members(const Password&);
template Status validate_members(const Contact&);
template Status validate_members(const Secret&);
template Status validate_members(const Field&);

// The limit applies to the trimmed text: "  ab  " passes with a limit of 2, although
// check_max_length alone would count 6 characters.
Status check_required(std::string_view text, std::string_view label, std::size_t limit) {
  const std::string_view trimmed = trim_whitespace(text);
  if (trimmed.empty()) return required_error(label);
  return check_max_length(trimmed, label, limit);
}

// Limits count characters, not bytes: "éé" in precomposed form is 4 bytes, so with a limit of 3 it
// fails the quick test but passes with a count of 2.
Status check_max_length(std::string_view text, std::string_view label, std::size_t limit) {
  // A text of at most `limit` bytes cannot hold more than `limit` characters.
  if (text.size() <= limit || char_count(text) <= limit) return {};
  return fail(ErrorCode::Invalid,
              std::string(label) + " exceeds maximum length of " + std::to_string(limit) + " characters.");
}

Status validate_item(const Item& item) {
  return std::visit([](const auto& content) { return validate_members(content); }, item.data);
}

// Values must be listed exactly; one that lies between two allowed values is refused.
Status validate_settings(const Settings& settings) {
  const auto allowed = [](std::span<const std::uint8_t> values, std::uint8_t value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  };
  if (!allowed(AUTO_LOCK_MINUTES, settings.auto_lock_min)) {
    return fail(ErrorCode::Invalid, allowed_values_message("auto_lock_min", AUTO_LOCK_MINUTES));
  }
  if (!allowed(CLIPBOARD_CLEAR_SECONDS, settings.clipboard_clear_s)) {
    return fail(ErrorCode::Invalid, allowed_values_message("clipboard_clear_s", CLIPBOARD_CLEAR_SECONDS));
  }
  return {};
}

// The version comes first, since the later rules only describe this version. The item count is
// checked before the loop, which bounds the work done there.
Status validate_payload(const Payload& payload) {
  if (payload.v != PAYLOAD_VERSION) return fail(ErrorCode::Unsupported, "Unsupported payload version.");
  if (payload.items.size() > MAX_ITEMS) return fail(ErrorCode::Invalid, too_many_items_message());
  if (auto s = validate_settings(payload.settings); !s) return s;
  for (const Item& item : payload.items) {
    if (auto s = validate_item(item); !s) return s;
  }
  return {};
}

}  // namespace vault::core
