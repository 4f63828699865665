#include "commands/item_saving.hpp"

#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "commands/item_commands.hpp"
#include "commands/vault_edit.hpp"
#include "core/item_id.hpp"
#include "core/item_views.hpp"
#include "core/json.hpp"
#include "core/unicode.hpp"
#include "core/validation.hpp"
#include "tools/otpauth_uri.hpp"

namespace vault::commands {

namespace {

tl::unexpected<core::AppError> invalid(std::string message) {
  return core::fail(core::ErrorCode::Invalid, std::move(message));
}

core::SecretString trimmed(const core::SecretString& text) {
  return core::SecretString(core::trim_whitespace(text.view()));
}

// What the change is built against: the stored item (absent for a new one) and its place.
struct Target {
  std::optional<std::size_t> index;
  const core::Item* stored = nullptr;
};

core::Result<Target> find_target(const core::Payload& payload, const std::optional<std::string>& id,
                                 core::ItemKind kind) {
  if (!id) return Target{};
  auto parsed = core::parse_item_id(*id);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  const auto index = find_item_index(payload, *parsed);
  if (!index) return invalid("Item to update not found.");
  const core::Item& stored = payload.items[*index];
  if (core::item_kind(stored.data) != kind) return invalid("Kind mismatch on update.");
  return Target{index, &stored};
}

core::Result<core::ItemData> build_login(core::PasswordInput input, const core::Item* stored) {
  const core::Password* old = stored ? &std::get<core::Password>(stored->data) : nullptr;
  core::Password login;
  if (old == nullptr) {
    if (!input.password) return invalid("Password is required on create.");
    login.password = std::move(*input.password);
  } else if (!input.password || input.password->empty()) {
    login.password = old->password;
  } else {
    login.password = std::move(*input.password);
  }

  if (old != nullptr && input.remove_totp.value_or(false)) {
    // Removing wins: the URI is not read at all.
  } else if (auto uri = non_blank(std::move(input.totp_uri))) {
    auto config = tools::parse_totp_input(uri->view());
    if (!config) return tl::unexpected(std::move(config.error()));
    login.totp = std::move(*config);
  } else if (old != nullptr) {
    login.totp = old->totp;
  }

  login.title = trimmed(input.title);
  login.username = std::move(input.username);
  login.url = std::move(input.url);
  login.notes = std::move(input.notes);
  return core::ItemData(std::move(login));
}

core::ItemData build_contact(core::ContactInput input) {
  core::Contact contact;
  contact.name = trimmed(input.name);
  contact.email = std::move(input.email);
  contact.phone = std::move(input.phone);
  contact.company = std::move(input.company);
  contact.notes = std::move(input.notes);
  return core::ItemData(std::move(contact));
}

core::ItemData build_secret(core::SecretInput input, const core::Item* stored) {
  const core::Secret* old = stored ? &std::get<core::Secret>(stored->data) : nullptr;
  core::Secret secret;
  secret.title = trimmed(input.title);
  secret.template_kind = input.template_kind;
  secret.notes = std::move(input.notes);
  secret.fields.reserve(input.fields.size());
  for (core::FieldInput& sent : input.fields) {
    core::Field field{std::move(sent.key), std::move(sent.label), sent.kind, core::SecretString()};
    if (sent.value && (old == nullptr || !sent.value->empty())) {
      field.value = std::move(*sent.value);
    } else if (old != nullptr && core::is_secret_field_kind(field.kind)) {
      // A secret value the user did not retype keeps what the first stored field of that key
      // held, whatever that field's kind.
      if (const core::Field* kept = find_field(old->fields, field.key.view())) field.value = kept->value;
    }
    secret.fields.push_back(std::move(field));
  }
  return core::ItemData(std::move(secret));
}

core::ItemKind input_kind(const core::ItemInput& input) noexcept { return static_cast<core::ItemKind>(input.index()); }

const std::optional<std::string>& input_id(const core::ItemInput& input) noexcept {
  return std::visit([](const auto& kind) -> const std::optional<std::string>& { return kind.id; }, input);
}

}  // namespace

std::optional<core::SecretString> non_blank(std::optional<core::SecretString> text) {
  if (!text || core::trim_whitespace(text->view()).empty()) return std::nullopt;
  return text;
}

core::Result<core::Item> build_item(core::ItemInput input, const core::Item* stored, std::int64_t now_ms) {
  core::Result<core::ItemData> data = [&]() -> core::Result<core::ItemData> {
    switch (input_kind(input)) {
      case core::ItemKind::Password: return build_login(std::move(std::get<core::PasswordInput>(input)), stored);
      case core::ItemKind::Contact: return build_contact(std::move(std::get<core::ContactInput>(input)));
      case core::ItemKind::Secret: break;
    }
    return build_secret(std::move(std::get<core::SecretInput>(input)), stored);
  }();
  if (!data) return tl::unexpected(std::move(data.error()));
  core::Item item{stored ? stored->id : core::new_item_id(), stored ? stored->created : now_ms, now_ms,
                  std::move(*data)};
  if (auto valid = core::validate_item(item); !valid) return tl::unexpected(std::move(valid.error()));
  return item;
}

core::Result<JsonReply> save_item(AppState& state, AppHandle& app, core::ItemInput input) {
  std::lock_guard lock(state.session.mutex);
  auto session = core::require_unlocked(app.events(), state.session.value);
  if (!session) return tl::unexpected(std::move(session.error()));
  core::Session& live = **session;
  auto now = wall_clock_ms(state);
  if (!now) return tl::unexpected(std::move(now.error()));

  // A new login's password is checked before anything else about it.
  if (const auto* login = std::get_if<core::PasswordInput>(&input); login && !login->id && !login->password) {
    return invalid("Password is required on create.");
  }
  auto target = find_target(live.payload, input_id(input), input_kind(input));
  if (!target) return tl::unexpected(std::move(target.error()));
  const core::Item* stored = target->stored;

  // The new item is built against the session's payload, read only; the session keeps it only
  // once the whole vault with it has been written.
  auto item = build_item(std::move(input), stored, *now);
  if (!item) return tl::unexpected(std::move(item.error()));
  const core::ItemSummary summary = core::item_summary(*item);

  auto committed = commit_item(state, live, target->index, std::move(*item));
  if (!committed) return tl::unexpected(std::move(committed.error()));
  core::touch_session(live);

  core::JsonWriter writer;
  core::item_summary_to_json(summary, writer);
  return json_reply(writer);
}

}  // namespace vault::commands
