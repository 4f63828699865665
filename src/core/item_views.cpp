#include "core/item_views.hpp"

#include <type_traits>
#include <utility>

#include "core/unicode.hpp"

namespace vault::core {

namespace {

constexpr std::string_view SEPARATOR = " \u00B7 ";  // space, MIDDLE DOT, space
constexpr std::string_view TWO_BULLETS = "\u2022\u2022";
constexpr std::string_view FOUR_BULLETS = "\u2022\u2022\u2022\u2022";

std::string copy_text(const SecretString& text) { return std::string(text.view()); }

std::optional<std::string> copy_text(const std::optional<SecretString>& text) {
  if (!text) return std::nullopt;
  return copy_text(*text);
}

// The value of the first field keyed exactly `key`; later fields with that key never count.
// Only the card number and the recovery codes are read this way, and only reduced (brand and
// last four digits, a count) does either reach a subtitle.
std::string_view raw_value_of(const std::vector<Field>& fields, std::string_view key) {
  for (const Field& field : fields) {
    if (field.key.view() == key) return field.value.view();
  }
  return {};
}

// As above, for a value shown whole: a field of a withheld kind reads as empty, so a secret
// keyed like a display field ("date", "network", ...) never reaches a view.
std::string_view value_of(const std::vector<Field>& fields, std::string_view key) {
  for (const Field& field : fields) {
    if (field.key.view() == key) return is_secret_field_kind(field.kind) ? std::string_view() : field.value.view();
  }
  return {};
}

std::string masked_card(const std::vector<Field>& fields) {
  const SecretString digits = digits_only(raw_value_of(fields, "card_number"));
  const std::string_view all = digits.view();
  std::string subtitle(card_brand(all));
  subtitle += SEPARATOR;
  subtitle += TWO_BULLETS;
  subtitle += all.size() >= 4 ? all.substr(all.size() - 4) : FOUR_BULLETS;
  return subtitle;
}

std::string code_count(const std::vector<Field>& fields) {
  const std::string_view service = value_of(fields, "service");
  std::string_view codes = raw_value_of(fields, "codes");
  std::size_t count = 0;
  while (true) {
    const std::size_t end = codes.find('\n');
    if (!trim_whitespace(codes.substr(0, end)).empty()) ++count;
    if (end == std::string_view::npos) break;
    codes.remove_prefix(end + 1);
  }
  std::string subtitle;
  if (!service.empty()) {
    subtitle = service;
    subtitle += SEPARATOR;
  }
  subtitle += std::to_string(count);
  subtitle += " codes";
  return subtitle;
}

std::string server_form(const std::vector<Field>& fields) {
  const std::string_view user = value_of(fields, "username");
  const std::string_view host = value_of(fields, "host");
  const std::string_view port = value_of(fields, "port");
  if (user.empty() && host.empty()) return {};
  std::string subtitle(user);
  subtitle += '@';
  subtitle += host;
  if (!port.empty()) {
    subtitle += ':';
    subtitle += port;
  }
  return subtitle;
}

std::string first_text_value(const std::vector<Field>& fields) {
  for (const Field& field : fields) {
    if (field.kind == FieldKind::Text && !field.value.empty()) return copy_text(field.value);
  }
  return {};
}

std::string joined(const std::vector<Field>& fields, std::string_view a, std::string_view b) {
  return join_subtitle(value_of(fields, a), value_of(fields, b));
}

std::string secret_subtitle(const Secret& secret) {
  const std::vector<Field>& f = secret.fields;
  switch (secret.template_kind) {
    case TemplateKind::BankAccount: return joined(f, "bank_name", "currency");
    case TemplateKind::PaymentCard: return masked_card(f);
    case TemplateKind::MobileMoney: return joined(f, "provider", "registered_number");
    case TemplateKind::CryptoWallet: return joined(f, "wallet_name", "network");
    case TemplateKind::IdentityDocument: return joined(f, "document_type", "issuing_country");
    case TemplateKind::RecoveryCodes: return code_count(f);
    case TemplateKind::ApiCredential: return joined(f, "service", "environment");
    case TemplateKind::ServerDatabase: return server_form(f);
    case TemplateKind::WifiNetwork: return joined(f, "ssid", "security");
    case TemplateKind::SoftwareLicence: return joined(f, "product", "version");
    case TemplateKind::InsuranceMedical: return joined(f, "provider", "plan");
    case TemplateKind::PrivateNote: return std::string(value_of(f, "date"));
    case TemplateKind::Blank: return first_text_value(f);
  }
  return {};
}

// Contacts go by presence alone: a present but empty e-mail address still wins.
std::string contact_subtitle(const Contact& contact) {
  if (contact.email) return copy_text(*contact.email);
  if (contact.phone) return copy_text(*contact.phone);
  if (contact.company) return copy_text(*contact.company);
  return {};
}

void optional_member(JsonWriter& writer, std::string_view name, const std::optional<std::string>& text) {
  if (text) writer.member(name, std::string_view(*text));
}

void write_detail(const PasswordDetail& d, JsonWriter& w) {
  w.member("kind", item_kind_name(ItemKind::Password));
  w.member("id", std::string_view(d.id));
  w.member("title", std::string_view(d.title));
  w.member("username", std::string_view(d.username));
  optional_member(w, "url", d.url);
  optional_member(w, "notes", d.notes);
  w.member_bool("has_totp", d.has_totp);
  optional_member(w, "totp_issuer", d.totp_issuer);
  optional_member(w, "totp_account", d.totp_account);
  w.member_int("created", d.created);
  w.member_int("updated", d.updated);
}

void write_detail(const ContactDetail& d, JsonWriter& w) {
  w.member("kind", item_kind_name(ItemKind::Contact));
  w.member("id", std::string_view(d.id));
  w.member("name", std::string_view(d.name));
  optional_member(w, "email", d.email);
  optional_member(w, "phone", d.phone);
  optional_member(w, "company", d.company);
  optional_member(w, "notes", d.notes);
  w.member_int("created", d.created);
  w.member_int("updated", d.updated);
}

void write_detail(const SecretDetail& d, JsonWriter& w) {
  w.member("kind", item_kind_name(ItemKind::Secret));
  w.member("id", std::string_view(d.id));
  w.member("title", std::string_view(d.title));
  w.member("template", template_kind_id(d.template_kind));
  w.key("fields");
  w.start_array();
  for (const MaskedField& field : d.fields) masked_field_to_json(field, w);
  w.end_array();
  optional_member(w, "notes", d.notes);
  w.member_int("created", d.created);
  w.member_int("updated", d.updated);
}

}  // namespace

std::string join_subtitle(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string text(a);
  text += SEPARATOR;
  text += b;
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
  summary.id = format_item_id(item.id);
  summary.kind = item_kind(item.data);
  summary.updated = item.updated;
  std::visit(
      [&summary](const auto& data) {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, Password>) {
          summary.title = copy_text(data.title);
          summary.subtitle = copy_text(data.username);
        } else if constexpr (std::is_same_v<T, Contact>) {
          summary.title = copy_text(data.name);
          summary.subtitle = contact_subtitle(data);
        } else {
          summary.title = copy_text(data.title);
          summary.subtitle = secret_subtitle(data);
          summary.template_kind = data.template_kind;
        }
      },
      item.data);
  return summary;
}

std::vector<MaskedField> masked_fields(const std::vector<Field>& fields) {
  std::vector<MaskedField> masked;
  masked.reserve(fields.size());
  for (const Field& field : fields) {
    MaskedField view;
    view.key = copy_text(field.key);
    view.label = copy_text(field.label);
    view.kind = field.kind;
    if (!is_secret_field_kind(field.kind)) view.value = copy_text(field.value);
    view.has_value = !field.value.empty();
    masked.push_back(std::move(view));
  }
  return masked;
}

ItemDetail item_detail(const Item& item) {
  const std::string id = format_item_id(item.id);
  return std::visit(
      [&](const auto& data) -> ItemDetail {
        using T = std::decay_t<decltype(data)>;
        if constexpr (std::is_same_v<T, Password>) {
          PasswordDetail d;
          d.id = id;
          d.title = copy_text(data.title);
          d.username = copy_text(data.username);
          d.url = copy_text(data.url);
          d.notes = copy_text(data.notes);
          d.has_totp = data.totp.has_value();
          if (data.totp) {
            d.totp_issuer = copy_text(data.totp->issuer);
            d.totp_account = copy_text(data.totp->account);
          }
          d.created = item.created;
          d.updated = item.updated;
          return d;
        } else if constexpr (std::is_same_v<T, Contact>) {
          ContactDetail d;
          d.id = id;
          d.name = copy_text(data.name);
          d.email = copy_text(data.email);
          d.phone = copy_text(data.phone);
          d.company = copy_text(data.company);
          d.notes = copy_text(data.notes);
          d.created = item.created;
          d.updated = item.updated;
          return d;
        } else {
          SecretDetail d;
          d.id = id;
          d.title = copy_text(data.title);
          d.template_kind = data.template_kind;
          d.fields = masked_fields(data.fields);
          d.notes = copy_text(data.notes);
          d.created = item.created;
          d.updated = item.updated;
          return d;
        }
      },
      item.data);
}

void item_kind_to_json(ItemKind kind, JsonWriter& writer) { writer.string(item_kind_name(kind)); }

void item_summary_to_json(const ItemSummary& summary, JsonWriter& writer) {
  writer.start_object();
  writer.member("id", std::string_view(summary.id));
  writer.key("kind");
  item_kind_to_json(summary.kind, writer);
  writer.member("title", std::string_view(summary.title));
  writer.member("subtitle", std::string_view(summary.subtitle));
  if (summary.template_kind) writer.member("template", template_kind_id(*summary.template_kind));
  writer.member_int("updated", summary.updated);
  writer.end_object();
}

void masked_field_to_json(const MaskedField& field, JsonWriter& writer) {
  writer.start_object();
  writer.member("key", std::string_view(field.key));
  writer.member("label", std::string_view(field.label));
  writer.member("kind", field_kind_name(field.kind));
  optional_member(writer, "value", field.value);
  writer.member_bool("has_value", field.has_value);
  writer.end_object();
}

std::string item_detail_to_json(ItemDetail detail) {
  JsonWriter writer;
  writer.start_object();
  std::visit([&writer](const auto& d) { write_detail(d, writer); }, detail);
  writer.end_object();
  return std::string(writer.view());
}

}  // namespace vault::core
