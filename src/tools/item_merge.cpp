#include "tools/item_merge.hpp"

#include <string>
#include <utility>
#include <variant>

#include "core/item_model.hpp"
#include "core/unicode.hpp"
#include "tools/otpauth_uri.hpp"

namespace vault::tools {

namespace {

// The texts that the input carries into the record, by the kind's table.
template <typename Content>
core::Status merge_texts(typename core::ItemModel<Content>::Input& input, const Content* stored, Content& out) {
  for (const auto& member : core::members_of<Content>()) {
    if (member.take_input == nullptr || member.put == nullptr) continue;
    std::optional<core::SecretString> sent = member.take_input(input);
    // A text the record needs but the input may leave out (a login's password).
    if (stored == nullptr && !sent && member.stored == core::Presence::Required &&
        member.input == core::Presence::Optional) {
      return core::fail(core::ErrorCode::Invalid, std::string(member.label) + " is required on create.");
    }
    // A text the views withhold never reached the interface: left out or empty, it stays.
    const bool withheld = member.write_view == nullptr;
    if (stored != nullptr && withheld && (!sent || sent->empty())) {
      const core::SecretString* kept = member.text(*stored);
      sent = kept != nullptr ? std::optional<core::SecretString>(*kept) : std::nullopt;
    }
    if (sent && member.trimmed) sent = core::SecretString(core::trim_whitespace(sent->view()));
    member.put(out, std::move(sent));
  }
  return {};
}

// What a kind adds to its texts.
core::Status merge_rest(core::PasswordInput& input, const core::Password* old, core::Password& login) {
  if (old != nullptr && input.remove_totp.value_or(false)) {
    // Removing wins: the URI is not read at all.
  } else if (auto uri = non_blank(std::move(input.totp_uri))) {
    auto config = parse_totp_input(uri->view());
    if (!config) return tl::unexpected(std::move(config.error()));
    login.totp = std::move(*config);
  } else if (old != nullptr) {
    login.totp = old->totp;
  }
  return {};
}

core::Status merge_rest(core::ContactInput&, const core::Contact*, core::Contact&) { return {}; }

core::Status merge_rest(core::SecretInput& input, const core::Secret* old, core::Secret& secret) {
  secret.template_kind = input.template_kind;
  secret.fields.reserve(input.fields.size());
  for (core::FieldInput& sent : input.fields) {
    core::Field field;
    if (auto texts = merge_texts<core::Field>(sent, nullptr, field); !texts) return texts;
    field.kind = sent.kind;
    if (sent.value && (old == nullptr || !sent.value->empty())) {
      field.value = std::move(*sent.value);
    } else if (old != nullptr && core::is_secret_field_kind(field.kind)) {
      // A secret value the user did not retype keeps what the first stored field of that key
      // held, whatever that field's kind.
      if (const core::Field* kept = core::find_field(old->fields, field.key.view())) field.value = kept->value;
    }
    secret.fields.push_back(std::move(field));
  }
  return {};
}

template <typename Content>
core::Result<core::ItemData> merge(typename core::ItemModel<Content>::Input input, const core::ItemData* stored) {
  const Content* old = stored != nullptr ? std::get_if<Content>(stored) : nullptr;
  Content content;
  if (auto texts = merge_texts<Content>(input, old, content); !texts) return tl::unexpected(std::move(texts.error()));
  if (auto rest = merge_rest(input, old, content); !rest) return tl::unexpected(std::move(rest.error()));
  return core::ItemData(std::in_place_type<Content>, std::move(content));
}

}  // namespace

std::optional<core::SecretString> non_blank(std::optional<core::SecretString> text) {
  if (!text || core::trim_whitespace(text->view()).empty()) return std::nullopt;
  return text;
}

core::Result<core::ItemData> merge_item(core::ItemInput input, const core::ItemData* stored) {
  return core::visit_kind(static_cast<core::ItemKind>(input.index()), [&](auto type) {
    using Content = typename decltype(type)::type;
    return merge<Content>(std::move(std::get<typename core::ItemModel<Content>::Input>(input)), stored);
  });
}

}  // namespace vault::tools
