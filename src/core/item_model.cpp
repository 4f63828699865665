/*
 * Builds the constant tables that say, member by member, how a login, a contact, a secret and a
 * custom field are read, written, viewed, checked and sized. Each row is a set of function
 * pointers, mostly stamped out from a pointer to the record's member, and a null pointer keeps the
 * row out of that walk. The header's walkers reach the tables through MEMBERS. A secret's "fields"
 * row starts a second walk, over the field table, for each custom field. The index of each kind's
 * title row is settled at compile time, and item_title relies on it.
 */
#include "core/item_model.hpp"

#include <array>
#include <utility>
#include <variant>

#include "core/item_json.hpp"
#include "core/limits.hpp"
#include "core/totp_secret.hpp"
#include "core/validation.hpp"

namespace vault::core {

namespace {

// ---- Text members, from a pointer to the record's member -------------------------------------

template <auto Slot>
const SecretString* text_at(const RecordOf<Slot>& record) {
  const auto& text = record.*Slot;
  // Null means an optional text that is not set. One that is set but empty still gives a pointer,
  // so the two cases stay apart; a required slot gives no null at all.
  if constexpr (is_optional_slot<Slot>) {
    return text ? &*text : nullptr;
  } else {
    return &text;
  }
}

// Texts that need escaping may exceed the guess.
std::size_t text_json_bytes(const SecretString* text) { return text ? text->size() + text->size() / 16 : 0; }

template <auto Slot>
std::size_t text_json_bytes_at(const RecordOf<Slot>& record) {
  // A text of 100 bytes is guessed at 106 (100 + 100 / 16, rounded down), and an unset one at 0.
  return text_json_bytes(text_at<Slot>(record));
}

template <auto Slot>
void write_text(const RecordOf<Slot>& record, std::string_view name, JsonWriter& writer) {
  // An unset optional is left out rather than written as null or "", so it is still unset when
  // read back.
  if (const SecretString* text = text_at<Slot>(record)) writer.member(name, *text);
}

template <auto Slot>
std::optional<SecretString> take_text(RecordOf<Slot>& record) {
  if constexpr (is_optional_slot<Slot>) {
    // A plain move would leave the input's optional set, holding a moved-from text. The exchange
    // leaves it unset.
    return std::exchange(record.*Slot, std::nullopt);
  } else {
    // The result is set even when the text is empty, so a required slot cannot report "nothing
    // given".
    return std::optional<SecretString>(std::move(record.*Slot));
  }
}

template <auto Slot>
void put_text(RecordOf<Slot>& record, std::optional<SecretString> text) {
  // The counterpart of take_text: no text unsets an optional slot, while a required slot, which
  // cannot be unset, becomes empty.
  if constexpr (is_optional_slot<Slot>) {
    record.*Slot = std::move(text);
  } else {
    record.*Slot = text ? std::move(*text) : SecretString();
  }
}

// The enumerator's number is the index into Names(), so the list must keep the order of the
// enumeration. A value past its end is written as an empty name instead of reading beyond the
// list.
template <auto Slot, std::span<const std::string_view> (*Names)()>
void write_named(const RecordOf<Slot>& record, std::string_view name, JsonWriter& writer) {
  const auto names = Names();
  const auto index = static_cast<std::size_t>(record.*Slot);
  writer.member(name, index < names.size() ? names[index] : std::string_view());
}

// Presence follows from the slot's own type, so a row cannot disagree with the record about what
// may be missing.
template <auto Slot>
constexpr Presence presence_of() {
  return is_optional_slot<Slot> ? Presence::Optional : Presence::Required;
}

enum class View : bool { Withheld, Shown };
enum class Copy : bool { No, Yes };

// The rows of one table.
template <typename Content, typename Input>
struct Rows {
  using Member = ItemMember<Content, Input>;

  // A text of the record that the input carries too.
  template <auto StoredSlot, auto InputSlot>
  static constexpr Member text(std::string_view name, std::string_view label, std::size_t max_chars, TextRule rule,
                               View view, Copy copy) {
    // Stored form and input are described by separate slots, so a member may be required in one
    // and optional in the other. What reads or writes the record uses StoredSlot; read_input and
    // take_input use InputSlot.
    Member m;
    m.name = name;
    m.stored = presence_of<StoredSlot>();
    m.input = presence_of<InputSlot>();
    m.label = label;
    m.max_chars = max_chars;
    m.rule = rule;
    m.copyable = copy == Copy::Yes;
    m.text = &text_at<StoredSlot>;
    m.write = &write_text<StoredSlot>;
    m.read = &read_slot<StoredSlot>;
    m.read_input = &read_slot<InputSlot>;
    // A withheld member gets no view writer, and write_members skips a null one, so the detail
    // view holds neither its name nor its value.
    m.write_view = view == View::Shown ? &write_text<StoredSlot> : nullptr;
    m.take_input = &take_text<InputSlot>;
    m.put = &put_text<StoredSlot>;
    m.json_bytes = &text_json_bytes_at<StoredSlot>;
    return m;
  }

  // An enumeration written by its name (a secret's template, a field's kind); required.
  template <auto StoredSlot, auto InputSlot, std::span<const std::string_view> (*Names)()>
  static constexpr Member named(std::string_view name) {
    // The text, take_input and put pointers stay null, because an enumeration has no SecretString
    // to hand over. It also adds nothing to the size guess.
    Member m;
    m.name = name;
    m.stored = m.input = Presence::Required;
    m.write = m.write_view = &write_named<StoredSlot, Names>;
    m.read = &read_named_slot<StoredSlot, Names>;
    m.read_input = &read_named_slot<InputSlot, Names>;
    return m;
  }

  // The member shown as the item's title: required, trimmed when saved.
  template <auto StoredSlot, auto InputSlot>
  static constexpr Member title(std::string_view name, std::string_view label, Copy copy) {
    // An ordinary shown text with the title limit and the not-blank rule fixed. The title flag set
    // below is what title_row_of looks for, so a kind's table may use this once.
    Member m = text<StoredSlot, InputSlot>(name, label, TITLE_MAX_CHARS, TextRule::NotBlank, View::Shown, copy);
    m.title = true;
    m.trimmed = true;
    return m;
  }

  // A member of the input alone.
  static constexpr Member input_only(std::string_view name,
                                     JsonResult<void> (*read)(const JsonValue&, std::string_view, Input&)) {
    // With no read, write or write_view, such a row is left out of the stored readers and of both
    // written forms. Being optional, it may also be missing from the input.
    Member m;
    m.name = name;
    m.input = Presence::Optional;
    m.read_input = read;
    return m;
  }
};

// ---- A login's TOTP setting ----------------------------------------------------------------------

void write_totp(const Password& login, std::string_view name, JsonWriter& writer) {
  // Return before the key is written: a key must be followed by its value, and without a setting
  // there is none.
  if (!login.totp) return;
  writer.key(name);
  totp_config_to_json(*login.totp, writer);
}

JsonResult<void> read_totp(const JsonValue& value, std::string_view key, Password& login) {
  // An explicit null reads the same as a member that is not there: no setting.
  if (value.IsNull()) {
    login.totp.reset();
    return {};
  }
  auto totp = totp_config_from_json(value);
  // The key goes in front of the message, as in "totp: ...", so that the reader of the error knows
  // which member failed. The login is assigned after this point, so a failed read leaves its
  // setting as it was.
  if (!totp) return json_fail(std::string(key) + ": " + totp.error());
  login.totp = std::move(*totp);
  return {};
}

// The view says whether there is a setting and who it is for; never its secret or costs.
void view_totp(const Password& login, std::string_view, JsonWriter& writer) {
  // One row writes up to three members under names of its own, which is why the row's name is
  // ignored. The flag is written in either case; issuer and account appear when they are set.
  writer.member_bool("has_totp", login.totp.has_value());
  if (!login.totp) return;
  if (login.totp->issuer) writer.member("totp_issuer", *login.totp->issuer);
  if (login.totp->account) writer.member("totp_account", *login.totp->account);
}

// A flat allowance for what the setting's JSON holds besides its three texts.
constexpr std::size_t JSON_BYTES_PER_TOTP = 96;

// A setting with a 32-byte secret and no issuer or account is guessed at 96 + 34 = 130 bytes; no
// setting adds nothing.
std::size_t totp_json_bytes(const Password& login) {
  if (!login.totp) return 0;
  const TotpConfig& totp = *login.totp;
  return JSON_BYTES_PER_TOTP + text_json_bytes(&totp.secret) + text_json_bytes(totp.issuer ? &*totp.issuer : nullptr) +
         text_json_bytes(totp.account ? &*totp.account : nullptr);
}

// The secret is decoded just to learn whether it is valid base32, and the decoded bytes are
// dropped. A login without a setting passes.
Status check_totp(const Password& login) {
  if (!login.totp) return {};
  auto decoded = base32_decode(login.totp->secret.view());
  if (!decoded) return tl::unexpected(totp_secret_error(decoded.error()));
  return {};
}

// ---- A secret's template and custom fields --------------------------------------------------------

void write_fields(const Secret& secret, std::string_view name, JsonWriter& writer) {
  // An empty list is still written, as [], because the stored form requires this member.
  writer.key(name);
  writer.start_array();
  for (const Field& field : secret.fields) field_to_json(field, writer);
  writer.end_array();
}

// Each field goes through its own table in the view form, so view_field_value decides whether the
// value appears. Calling field_to_json here, as write_fields does, would put withheld values into
// the view.
void view_fields(const Secret& secret, std::string_view name, JsonWriter& writer) {
  writer.key(name);
  writer.start_array();
  for (const Field& field : secret.fields) {
    writer.start_object();
    write_members(field, writer, ItemForm::DetailView);
    writer.end_object();
  }
  writer.end_array();
}

// An error names the position, as in "fields[2]: ...", counted by read_records. The secret's list
// is replaced in one step once every record has been read, so a failure leaves the old list in
// place.
JsonResult<void> read_fields(const JsonValue& value, std::string_view key, Secret& secret) {
  auto fields = read_records(value, key, &field_from_json, [](std::size_t index, std::string error) {
    return "fields[" + std::to_string(index) + "]: " + error;
  });
  if (!fields) return json_fail(std::move(fields.error()));
  secret.fields = std::move(*fields);
  return {};
}

JsonResult<void> read_input_fields(const JsonValue& value, std::string_view key, SecretInput& input) {
  // Unlike the stored reader, this one drops the index and passes a field's own message on as it
  // is.
  auto fields = read_records(value, key, &field_input_from_json, [](std::size_t, std::string error) { return error; });
  if (!fields) return json_fail(std::move(fields.error()));
  input.fields = std::move(*fields);
  return {};
}

Status check_fields(const Secret& secret) {
  // The count is checked before the fields are walked; a list of exactly MAX_SECRET_FIELDS passes.
  // After that the first field that fails ends the check, and its error is the one returned.
  if (secret.fields.size() > MAX_SECRET_FIELDS) {
    return fail(ErrorCode::Invalid, too_many_fields_message());
  }
  for (const Field& field : secret.fields) {
    if (auto valid = validate_members(field); !valid) return valid;
  }
  return {};
}

// A flat allowance per field for names, punctuation and the kind, whose row has no size guess of
// its own.
constexpr std::size_t JSON_BYTES_PER_FIELD = 48;

// A field with a 4-byte key, an 8-byte label and a 20-byte value counts 48 + 4 + 8 + 21 = 81
// bytes.
std::size_t fields_json_bytes(const Secret& secret) {
  std::size_t total = 0;
  for (const Field& field : secret.fields) total += JSON_BYTES_PER_FIELD + estimated_json_bytes(field);
  return total;
}

// The first custom field so keyed, whatever its kind.
const SecretString* field_value_by_key(const Secret& secret, std::string_view key) {
  const Field* field = find_field(secret.fields, key);
  // Null tells the caller that no field has this key; a field with an empty value still gives a
  // pointer.
  return field != nullptr ? &field->value : nullptr;
}

// A value of a withheld kind is never shown; whether there is one always is.
void view_field_value(const Field& field, std::string_view name, JsonWriter& writer) {
  // A withheld value is left out, not blanked. The has_value row lets the view tell a withheld
  // value from an empty one.
  if (!is_secret_field_kind(field.kind)) writer.member(name, field.value);
}

// Written for every kind of field, withheld or not, and it gives away no more than whether the
// value is empty.
void view_has_value(const Field& field, std::string_view name, JsonWriter& writer) {
  writer.member_bool(name, !field.value.empty());
}

// Measured against its kind's limit and reported under the field's own label, as stored.
Status check_field_value(const Field& field) {
  // The two long kinds share the larger limit and all other kinds get the ordinary one. The limit
  // depends on the record, which is why it is a check and not the row's max_chars.
  const bool long_kind = field.kind == FieldKind::LongText || field.kind == FieldKind::LongSecret;
  return check_max_length(field.value.view(), field.label.view(),
                          long_kind ? LONG_FIELD_VALUE_MAX_CHARS : FIELD_VALUE_MAX_CHARS);
}

// ---- The tables ------------------------------------------------------------------------------------

using PasswordRows = Rows<Password, PasswordInput>;
using ContactRows = Rows<Contact, ContactInput>;
using SecretRows = Rows<Secret, SecretInput>;
using FieldRows = Rows<Field, FieldInput>;

// No input part: an input cannot carry a ready "totp" object. The separate rows "totp_uri" and
// "remove_totp" are what it may give instead.
constexpr ItemMember<Password, PasswordInput> totp_member() {
  ItemMember<Password, PasswordInput> m;
  m.name = "totp";
  m.stored = Presence::Optional;
  m.write = &write_totp;
  m.read = &read_totp;
  m.write_view = &view_totp;
  m.check = &check_totp;
  m.json_bytes = &totp_json_bytes;
  return m;
}

// write_members follows the order of the rows, so moving a row moves the member in the stored JSON
// and in the view.
constexpr ItemMember<Password, PasswordInput> PASSWORD_MEMBERS[] = {
    PasswordRows::input_only("id", &read_slot<&PasswordInput::id>),
    PasswordRows::title<&Password::title, &PasswordInput::title>("title", "Title", Copy::No),
    PasswordRows::text<&Password::username, &PasswordInput::username>("username", "Username", USERNAME_MAX_CHARS,
                                                                      TextRule::Any, View::Shown, Copy::Yes),
    // Withheld from views: only reveal_field and copy_field hand it out.
    PasswordRows::text<&Password::password, &PasswordInput::password>("password", "Password", PASSWORD_MAX_CHARS,
                                                                      TextRule::NotEmpty, View::Withheld, Copy::Yes),
    PasswordRows::text<&Password::url, &PasswordInput::url>("url", "URL", URL_MAX_CHARS, TextRule::Any, View::Shown,
                                                            Copy::Yes),
    PasswordRows::text<&Password::notes, &PasswordInput::notes>("notes", "Notes", NOTES_MAX_CHARS, TextRule::Any,
                                                                View::Shown, Copy::Yes),
    totp_member(),
    PasswordRows::input_only("totp_uri", &read_slot<&PasswordInput::totp_uri>),
    PasswordRows::input_only("remove_totp", &read_slot<&PasswordInput::remove_totp>),
};

constexpr ItemMember<Contact, ContactInput> CONTACT_MEMBERS[] = {
    ContactRows::input_only("id", &read_slot<&ContactInput::id>),
    ContactRows::title<&Contact::name, &ContactInput::name>("name", "Name", Copy::Yes),
    ContactRows::text<&Contact::email, &ContactInput::email>("email", "Email", CONTACT_TEXT_MAX_CHARS, TextRule::Email,
                                                             View::Shown, Copy::Yes),
    ContactRows::text<&Contact::phone, &ContactInput::phone>("phone", "Phone", CONTACT_TEXT_MAX_CHARS, TextRule::Any,
                                                             View::Shown, Copy::Yes),
    ContactRows::text<&Contact::company, &ContactInput::company>("company", "Company", CONTACT_TEXT_MAX_CHARS,
                                                                 TextRule::Any, View::Shown, Copy::Yes),
    ContactRows::text<&Contact::notes, &ContactInput::notes>("notes", "Notes", NOTES_MAX_CHARS, TextRule::Any,
                                                             View::Shown, Copy::Yes),
};

// Required in both forms, so a secret without custom fields must still give a list. This is the
// one row with a lookup, which lets a custom field be found by its key.
constexpr ItemMember<Secret, SecretInput> fields_member() {
  ItemMember<Secret, SecretInput> m;
  m.name = "fields";
  m.stored = m.input = Presence::Required;
  m.write = &write_fields;
  m.read = &read_fields;
  m.read_input = &read_input_fields;
  m.write_view = &view_fields;
  m.check = &check_fields;
  m.lookup = &field_value_by_key;
  m.json_bytes = &fields_json_bytes;
  return m;
}

constexpr ItemMember<Secret, SecretInput> SECRET_MEMBERS[] = {
    SecretRows::input_only("id", &read_slot<&SecretInput::id>),
    SecretRows::title<&Secret::title, &SecretInput::title>("title", "Title", Copy::No),
    SecretRows::named<&Secret::template_kind, &SecretInput::template_kind, &template_kind_ids>("template"),
    fields_member(),
    SecretRows::text<&Secret::notes, &SecretInput::notes>("notes", "Notes", NOTES_MAX_CHARS, TextRule::Any,
                                                          View::Shown, Copy::Yes),
};

// Built by hand because both its view and its limit depend on the field's kind, which a text row
// cannot express. The stored form requires it, while an input may leave it out.
constexpr ItemMember<Field, FieldInput> field_value_member() {
  ItemMember<Field, FieldInput> m;
  m.name = "value";
  m.stored = Presence::Required;
  m.input = Presence::Optional;
  m.write = &write_text<&Field::value>;
  m.read = &read_slot<&Field::value>;
  m.read_input = &read_slot<&FieldInput::value>;
  m.write_view = &view_field_value;
  m.check = &check_field_value;
  m.json_bytes = &text_json_bytes_at<&Field::value>;
  return m;
}

// Part of the view alone: it is derived from the value, so it is neither stored nor read.
constexpr ItemMember<Field, FieldInput> has_value_member() {
  ItemMember<Field, FieldInput> m;
  m.name = "has_value";
  m.write_view = &view_has_value;
  return m;
}

// A field's key and label are required but, unlike titles, kept untrimmed.
constexpr ItemMember<Field, FieldInput> FIELD_MEMBERS[] = {
    FieldRows::text<&Field::key, &FieldInput::key>("key", "Field key", FIELD_KEY_MAX_CHARS, TextRule::NotBlank,
                                                   View::Shown, Copy::No),
    FieldRows::text<&Field::label, &FieldInput::label>("label", "Field label", FIELD_LABEL_MAX_CHARS,
                                                       TextRule::NotBlank, View::Shown, Copy::No),
    FieldRows::named<&Field::kind, &FieldInput::kind, &field_kind_names>("kind"),
    field_value_member(),
    has_value_member(),
};

}  // namespace

// These definitions stand outside the unnamed namespace because the header declares them for other
// sources. Each span points at a constexpr array and is itself constant-initialized, so it can be
// used during static initialization too.
template <>
const std::span<const ItemMember<Password, PasswordInput>> ModelOf<Password, PasswordInput>::MEMBERS{PASSWORD_MEMBERS};
template <>
const std::span<const ItemMember<Contact, ContactInput>> ModelOf<Contact, ContactInput>::MEMBERS{CONTACT_MEMBERS};
template <>
const std::span<const ItemMember<Secret, SecretInput>> ModelOf<Secret, SecretInput>::MEMBERS{SECRET_MEMBERS};
template <>
const std::span<const ItemMember<Field, FieldInput>> ModelOf<Field, FieldInput>::MEMBERS{FIELD_MEMBERS};

namespace {
// The one title row of a kind's table, or N when there is none or more than one.
template <typename Content, typename Input, std::size_t N>
constexpr std::size_t title_row_of(const ItemMember<Content, Input> (&members)[N]) {
  // N, one past the last index, stands for "no usable row".
  std::size_t row = N;
  std::size_t count = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (!members[i].title) continue;
    // A title row without a text is counted but not remembered, so on its own it also yields N.
    // With the title at index 1 alone the result is 1; with titles at 1 and 3 the count is 2 and
    // the result is N.
    if (members[i].text != nullptr) row = i;
    ++count;
  }
  return count == 1 ? row : N;
}

// The general value is a placeholder for the specializations below. A new kind in ItemData needs
// its own specialization and a place in the assertion, or item_title would take row 0 for it.
template <typename Content>
constexpr std::size_t TITLE_ROW = 0;
template <>
constexpr std::size_t TITLE_ROW<Password> = title_row_of(PASSWORD_MEMBERS);
template <>
constexpr std::size_t TITLE_ROW<Contact> = title_row_of(CONTACT_MEMBERS);
template <>
constexpr std::size_t TITLE_ROW<Secret> = title_row_of(SECRET_MEMBERS);
// item_title indexes the table and calls the row's text without checking either; this assertion is
// what allows that.
static_assert(TITLE_ROW<Password> < std::size(PASSWORD_MEMBERS) && TITLE_ROW<Contact> < std::size(CONTACT_MEMBERS) &&
                  TITLE_ROW<Secret> < std::size(SECRET_MEMBERS),
              "every kind's table has exactly one title row, and it is a text");
}  // namespace

// The reference points into `data`, so it lasts no longer than the item and must not be kept
// across a change to it.
const SecretString& item_title(const ItemData& data) {
  return std::visit(
      [](const auto& content) -> const SecretString& {
        using Content = std::decay_t<decltype(content)>;
        // The result is dereferenced unchecked, which holds as long as the title is a required
        // slot: text_at gives null for an unset optional alone.
        return *members_of<Content>()[TITLE_ROW<Content>].text(content);
      },
      data);
}

}  // namespace vault::core
