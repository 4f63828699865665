#include "core/item_views.hpp"

#include <string>
#include <utility>
#include <variant>

#include "core/item_model.hpp"
#include "core/unicode.hpp"

namespace vault::core {

namespace {

constexpr std::string_view SEPARATOR = " \u00B7 ";  // space, MIDDLE DOT, space
constexpr std::string_view TWO_BULLETS = "\u2022\u2022";
constexpr std::string_view FOUR_BULLETS = "\u2022\u2022\u2022\u2022";

// The value of the first field keyed `key`. Only the card number and the recovery codes are
// read this way, and only reduced (brand and last four digits, a count) does either reach a
// subtitle.
std::string_view raw_value_of(const std::vector<Field>& fields, std::string_view key) {
  const Field* field = find_field(fields, key);
  return field != nullptr ? field->value.view() : std::string_view();
}

// As above, for a value shown whole: a field of a withheld kind reads as empty, so a secret
// keyed like a display field ("date", "network", ...) never reaches a view.
std::string_view value_of(const std::vector<Field>& fields, std::string_view key) {
  const Field* field = find_field(fields, key);
  return field != nullptr && !is_secret_field_kind(field->kind) ? field->value.view() : std::string_view();
}

using Keys = std::array<std::string_view, 3>;

SecretString masked_card(const std::vector<Field>& fields, const Keys& keys) {
  const SecretString digits = digits_only(raw_value_of(fields, keys[0]));
  const std::string_view all = digits.view();
  SecretString subtitle(card_brand(all));
  subtitle.append(SEPARATOR);
  subtitle.append(TWO_BULLETS);
  subtitle.append(all.size() >= 4 ? all.substr(all.size() - 4) : FOUR_BULLETS);
  return subtitle;
}

SecretString code_count(const std::vector<Field>& fields, const Keys& keys) {
  const std::string_view service = value_of(fields, keys[0]);
  std::string_view codes = raw_value_of(fields, keys[1]);
  std::size_t count = 0;
  while (true) {
    const std::size_t end = codes.find('\n');
    if (!trim_whitespace(codes.substr(0, end)).empty()) ++count;
    if (end == std::string_view::npos) break;
    codes.remove_prefix(end + 1);
  }
  SecretString subtitle;
  if (!service.empty()) {
    subtitle.append(service);
    subtitle.append(SEPARATOR);
  }
  subtitle.append(std::to_string(count));
  subtitle.append(" codes");
  return subtitle;
}

SecretString server_form(const std::vector<Field>& fields, const Keys& keys) {
  const std::string_view user = value_of(fields, keys[0]);
  const std::string_view host = value_of(fields, keys[1]);
  const std::string_view port = value_of(fields, keys[2]);
  if (user.empty() && host.empty()) return {};
  SecretString subtitle(user);
  subtitle.push_back('@');
  subtitle.append(host);
  if (!port.empty()) {
    subtitle.push_back(':');
    subtitle.append(port);
  }
  return subtitle;
}

SecretString first_text_value(const std::vector<Field>& fields) {
  for (const Field& field : fields) {
    if (field.kind == FieldKind::Text && !field.value.empty()) return field.value;
  }
  return {};
}

SecretString secret_subtitle(const Secret& secret) {
  const std::vector<Field>& f = secret.fields;
  const SubtitleKeys* row = nullptr;
  for (const SubtitleKeys& keys : SUBTITLE_KEYS) {
    if (keys.kind == secret.template_kind) row = &keys;
  }
  if (row == nullptr) return first_text_value(f);
  const Keys& keys = row->keys;
  switch (secret.template_kind) {
    case TemplateKind::PaymentCard: return masked_card(f, keys);
    case TemplateKind::RecoveryCodes: return code_count(f, keys);
    case TemplateKind::ServerDatabase: return server_form(f, keys);
    case TemplateKind::PrivateNote: return SecretString(value_of(f, keys[0]));
    default: return join_subtitle(value_of(f, keys[0]), value_of(f, keys[1]));
  }
}

// Contacts go by presence alone: a present but empty e-mail address still wins.
SecretString contact_subtitle(const Contact& contact) {
  if (contact.email) return *contact.email;
  if (contact.phone) return *contact.phone;
  if (contact.company) return *contact.company;
  return {};
}

SecretString subtitle_of(const Password& login) { return login.username; }
SecretString subtitle_of(const Contact& contact) { return contact_subtitle(contact); }
SecretString subtitle_of(const Secret& secret) { return secret_subtitle(secret); }

}  // namespace

SecretString join_subtitle(std::string_view a, std::string_view b) {
  if (a.empty()) return SecretString(b);
  if (b.empty()) return SecretString(a);
  SecretString text(a);
  text.append(SEPARATOR);
  text.append(b);
  return text;
}

std::string_view card_brand(std::string_view digits) noexcept {
  if (digits.empty()) return "Card";
  if (digits[0] == '4') return "Visa";
  if (digits.size() == 1) return "Card";
  const std::string_view two = digits.substr(0, 2);
  if (two >= "51" && two <= "55") return "Mastercard";
  if (two == "34" || two == "37") return "Amex";
  if (digits.starts_with("6011")) return "Discover";
  if (two == "65") return "Discover";
  return "Card";
}

SecretString digits_only(std::string_view text) {
  SecretString digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
}

ItemSummary item_summary(const Item& item) {
  ItemSummary summary;
  summary.id = item.id;
  summary.kind = item_kind(item.data);
  summary.title = item_title(item.data);
  summary.updated = item.updated;
  std::visit([&summary](const auto& content) { summary.subtitle = subtitle_of(content); }, item.data);
  if (const auto* secret = std::get_if<Secret>(&item.data)) summary.template_kind = secret->template_kind;
  return summary;
}

void item_kind_to_json(ItemKind kind, JsonWriter& writer) { writer.string(item_kind_name(kind)); }

void item_summary_to_json(const ItemSummary& summary, JsonWriter& writer) {
  writer.start_object();
  writer.member("id", format_item_id(summary.id));
  writer.key("kind");
  item_kind_to_json(summary.kind, writer);
  writer.member("title", summary.title);
  writer.member("subtitle", summary.subtitle);
  if (summary.template_kind) writer.member("template", template_kind_id(*summary.template_kind));
  writer.member_int("updated", summary.updated);
  writer.end_object();
}

void item_detail_to_json(const Item& item, JsonWriter& writer) {
  writer.start_object();
  writer.key("kind");
  item_kind_to_json(item_kind(item.data), writer);
  writer.member("id", format_item_id(item.id));
  std::visit([&writer](const auto& content) { write_members(content, writer, ItemForm::DetailView); }, item.data);
  writer.member_int("created", item.created);
  writer.member_int("updated", item.updated);
  writer.end_object();
}

}  // namespace vault::core
