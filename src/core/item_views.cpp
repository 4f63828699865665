/*
 * Turns stored items into the JSON that a list and a detail view show. A list entry has one title
 * and one subtitle: a login's username, a contact's first present detail, or a line built from a
 * secret's fields according to its template. Both item_summary_to_json overloads end in
 * write_summary, so an entry looks the same whether it comes from a summary or straight from an
 * item. The detail view walks the member tables, which leave out withheld values.
 */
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
// Takes the place of the last four digits when there are fewer than four, so that a short number
// is not shown whole.
constexpr std::string_view FOUR_BULLETS = "\u2022\u2022\u2022\u2022";

// The value of the first field keyed `key`. Only the card number and the recovery codes are
// read this way, and only reduced (brand and last four digits, a count) does either reach a
// subtitle.
std::string_view raw_value_of(const std::vector<Field>& fields, std::string_view key) {
  // A missing field and an empty one both read as empty. The view points into the field, so the
  // list must outlive it.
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

// keys[0] names the service and keys[1] the codes, one per line. The codes are read raw, whatever
// their kind, because just their number leaves this function.
SecretString code_count(const std::vector<Field>& fields, const Keys& keys) {
  const std::string_view service = value_of(fields, keys[0]);
  std::string_view codes = raw_value_of(fields, keys[1]);
  std::size_t count = 0;
  while (true) {
    const std::size_t end = codes.find('\n');
    // Blank lines do not count: "a\\n\\nb\\n" splits into "a", "", "b" and "", which makes 2. An
    // empty value is one blank line and makes 0.
    if (!trim_whitespace(codes.substr(0, end)).empty()) ++count;
    // Must come before the next line: npos + 1 wraps to 0, so nothing would be removed and the
    // loop would not end.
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
  // A port alone is not worth a subtitle. With user "root", host "db" and port "5432" the result
  // is "root@db:5432"; with the host alone it is "@db".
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

// The fallback for a template without a row in SUBTITLE_KEYS. Just the plain Text kind qualifies,
// so long texts and withheld kinds are passed over.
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
  // What a key means depends on its position and on the case taken, so a row of SUBTITLE_KEYS must
  // list its keys in the order the helper expects. The default case joins the first two and
  // ignores the third.
  switch (secret.template_kind) {
    case TemplateKind::PaymentCard: return masked_card(f, keys);
    case TemplateKind::RecoveryCodes: return code_count(f, keys);
    case TemplateKind::ServerDatabase: return server_form(f, keys);
    case TemplateKind::PrivateNote: return SecretString(value_of(f, keys[0]));
    default: return join_subtitle(value_of(f, keys[0]), value_of(f, keys[1]));
  }
}

// Contacts go by presence alone: a present but empty e-mail address still wins.
std::string_view contact_subtitle(const Contact& contact) {
  if (contact.email) return contact.email->view();
  if (contact.phone) return contact.phone->view();
  if (contact.company) return contact.company->view();
  return {};
}

// The subtitle where the item holds it whole (a login's, a contact's), else made in `made`
// (a secret's).
std::string_view subtitle_of(const Password& login, SecretString&) { return login.username.view(); }
std::string_view subtitle_of(const Contact& contact, SecretString&) { return contact_subtitle(contact); }
std::string_view subtitle_of(const Secret& secret, SecretString& made) {
  // The returned view points into `made`, so the caller has to own it and keep it until the view
  // has been used.
  made = secret_subtitle(secret);
  return made.view();
}

std::string_view subtitle_of(const Item& item, SecretString& made) {
  return std::visit([&made](const auto& content) { return subtitle_of(content, made); }, item.data);
}

// Empty for logins and contacts, which makes write_summary leave out "template".
std::optional<TemplateKind> template_of(const Item& item) {
  if (const auto* secret = std::get_if<Secret>(&item.data)) return secret->template_kind;
  return std::nullopt;
}

// The one writer of a list entry, for a summary and for an item alike.
void write_summary(const ItemId& id, ItemKind kind, std::string_view title, std::string_view subtitle,
                   std::optional<TemplateKind> template_kind, std::int64_t updated, JsonWriter& writer) {
  writer.start_object();
  // Kept in a named local because the view on the next line points into it.
  const auto id_chars = item_id_chars(id);
  writer.member("id", std::string_view(id_chars.data(), id_chars.size()));
  writer.key("kind");
  item_kind_to_json(kind, writer);
  writer.member("title", title);
  writer.member("subtitle", subtitle);
  if (template_kind) writer.member("template", template_kind_id(*template_kind));
  writer.member_int("updated", updated);
  writer.end_object();
}

}  // namespace

SecretString join_subtitle(std::string_view a, std::string_view b) {
  if (a.empty()) return SecretString(b);
  if (b.empty()) return SecretString(a);
  SecretString text(a);
  text.append(SEPARATOR);
  text.append(b);
  return text;
}

// Expects digits alone, as digits_only returns them. The first digit settles a leading 4; other
// prefixes need two or four, so "5" is "Card", "52" is "Mastercard", "601" is "Card" and "6011" is
// "Discover".
std::string_view card_brand(std::string_view digits) noexcept {
  if (digits.empty()) return "Card";
  if (digits[0] == '4') return "Visa";
  if (digits.size() == 1) return "Card";
  const std::string_view two = digits.substr(0, 2);
  // Comparing as text matches comparing as numbers here, because both sides have exactly two
  // digits.
  if (two >= "51" && two <= "55") return "Mastercard";
  if (two == "34" || two == "37") return "Amex";
  if (digits.starts_with("6011")) return "Discover";
  if (two == "65") return "Discover";
  return "Card";
}

SecretString digits_only(std::string_view text) {
  SecretString digits;
  // Room for the whole text up front: the digits cannot outnumber its bytes, so the buffer need
  // not grow and leave copies of a card number behind.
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
  SecretString made;
  // `made` ends with this function, so the summary takes the characters into its own text instead
  // of keeping the view.
  summary.subtitle.assign(subtitle_of(item, made));
  summary.template_kind = template_of(item);
  return summary;
}

void item_kind_to_json(ItemKind kind, JsonWriter& writer) { writer.string(item_kind_name(kind)); }

void item_summary_to_json(const ItemSummary& summary, JsonWriter& writer) {
  write_summary(summary.id, summary.kind, summary.title.view(), summary.subtitle.view(), summary.template_kind,
                summary.updated, writer);
}

void item_summary_to_json(const Item& item, JsonWriter& writer) {
  // Holds a secret's subtitle until write_summary returns. Title and subtitle are passed as views,
  // so no ItemSummary has to be filled first.
  SecretString made;
  write_summary(item.id, item_kind(item.data), item_title(item.data).view(), subtitle_of(item, made),
                template_of(item), item.updated, writer);
}

void item_detail_to_json(const Item& item, JsonWriter& writer) {
  writer.start_object();
  writer.key("kind");
  item_kind_to_json(item_kind(item.data), writer);
  writer.member("id", format_item_id(item.id));
  // The visit gives the content's own type, which selects the table to walk. The view form is what
  // keeps a password or a withheld field value out.
  std::visit([&writer](const auto& content) { write_members(content, writer, ItemForm::DetailView); }, item.data);
  writer.member_int("created", item.created);
  writer.member_int("updated", item.updated);
  writer.end_object();
}

}  // namespace vault::core
