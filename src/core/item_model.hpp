// item_model.hpp — the members of each item kind, described once: name, whether the stored form
// and the input require it, its validation label, rule and limit, whether views show it,
// whether copy_field copies it, whether it is the item's title. The stored reader and writer,
// the input reader, validation, the detail view, copy_field and the merge of an edit all walk
// these tables. Constant data; thread-safe.
//
// Where a kind really differs it says so here: a contact's name is its title, a login's TOTP
// setting and a secret's template and custom fields are members with readers of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/app_error.hpp"
#include "core/item.hpp"
#include "core/item_input.hpp"
#include "core/json.hpp"
#include "core/json_members.hpp"
#include "core/secret_string.hpp"

namespace vault::core {

// Whether a member is part of a form, and whether the form needs it.
enum class Presence : std::uint8_t { Absent, Required, Optional };

// What validation asks of a text besides its limit.
enum class TextRule : std::uint8_t {
  Any,       // the limit only
  NotBlank,  // not empty once trimmed; the limit counts the trimmed text
  NotEmpty,  // at least one byte: a password of blanks is still a password
  Email,     // the limit, then empty or holding an '@'
};

template <typename Content, typename Input>
struct ItemMember {
  std::string_view name;  // in the stored form, the input, the detail view and copy_field
  Presence stored = Presence::Absent;
  Presence input = Presence::Absent;
  std::string_view label;  // names the member in validation messages
  std::size_t max_chars = 0;
  TextRule rule = TextRule::Any;
  bool copyable = false;
  bool title = false;    // the item's title in the list
  bool trimmed = false;  // trimmed when an edit is saved

  // What each walker calls; null where the member has no part.
  const SecretString* (*text)(const Content&) = nullptr;  // a text member's value; null when absent
  void (*write)(const Content&, std::string_view name, JsonWriter&) = nullptr;
  JsonResult<void> (*read)(const JsonValue&, std::string_view name, Content&) = nullptr;
  JsonResult<void> (*read_input)(const JsonValue&, std::string_view name, Input&) = nullptr;
  void (*write_view)(const Content&, std::string_view name, JsonWriter&) = nullptr;  // null: withheld
  Status (*check)(const Content&) = nullptr;  // a check beyond the text rule
  // A text the input carries into the record: taken out of the input, put into the record.
  std::optional<SecretString> (*take_input)(Input&) = nullptr;
  void (*put)(Content&, std::optional<SecretString>) = nullptr;
  // copy_field's fallback for a name no member has (a secret's custom fields).
  const SecretString* (*lookup)(const Content&, std::string_view name) = nullptr;
  // A first guess at the member's size in the stored JSON, so that the writer's buffer rarely
  // grows (each growth is one more copy of the plaintext to wipe).
  std::size_t (*json_bytes)(const Content&) = nullptr;
};

template <typename Content>
struct ItemModel;

// A record, the input that carries it, and its table (defined in item_model.cpp).
template <typename Content, typename InputRecord>
struct ModelOf {
  using Input = InputRecord;
  static const std::span<const ItemMember<Content, InputRecord>> MEMBERS;
};

template <>
struct ItemModel<Password> : ModelOf<Password, PasswordInput> {};
template <>
struct ItemModel<Contact> : ModelOf<Contact, ContactInput> {};
template <>
struct ItemModel<Secret> : ModelOf<Secret, SecretInput> {};
// A secret's custom fields have a table of their own.
template <>
struct ItemModel<Field> : ModelOf<Field, FieldInput> {};

template <> const std::span<const ItemMember<Password, PasswordInput>> ModelOf<Password, PasswordInput>::MEMBERS;
template <> const std::span<const ItemMember<Contact, ContactInput>> ModelOf<Contact, ContactInput>::MEMBERS;
template <> const std::span<const ItemMember<Secret, SecretInput>> ModelOf<Secret, SecretInput>::MEMBERS;
template <> const std::span<const ItemMember<Field, FieldInput>> ModelOf<Field, FieldInput>::MEMBERS;

template <typename Content>
using MembersOf = std::span<const ItemMember<Content, typename ItemModel<Content>::Input>>;

template <typename Content>
[[nodiscard]] MembersOf<Content> members_of() noexcept {
  return ItemModel<Content>::MEMBERS;
}

// Calls `f` with std::type_identity<Content> for the content type that `kind` names: the one
// place where a kind read from JSON or an input becomes a type.
template <typename F>
decltype(auto) visit_kind(ItemKind kind, F&& f) {
  using First = std::type_identity<std::variant_alternative_t<0, ItemData>>;
  using R = std::invoke_result_t<F&, First>;
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> R {
    using Call = R (*)(F&);
    static constexpr Call CALLS[] = {
        [](F& g) -> R { return g(std::type_identity<std::variant_alternative_t<I, ItemData>>{}); }...};
    return CALLS[static_cast<std::size_t>(kind)](f);
  }(std::make_index_sequence<std::variant_size_v<ItemData>>{});
}

// The title shown in the list: a login's or secret's title, a contact's name.
[[nodiscard]] const SecretString& item_title(const ItemData& data);

// The table as the object reader's rows: the stored form's members, or the input's.
template <typename Content>
[[nodiscard]] std::span<const JsonMember<Content>> stored_readers() {
  static const std::vector<JsonMember<Content>> rows = [] {
    std::vector<JsonMember<Content>> out;
    for (const auto& member : members_of<Content>()) {
      if (member.read != nullptr) out.push_back({member.name, member.stored == Presence::Required, member.read});
    }
    return out;
  }();
  return rows;
}

template <typename Content>
[[nodiscard]] std::span<const JsonMember<typename ItemModel<Content>::Input>> input_readers() {
  using Input = typename ItemModel<Content>::Input;
  static const std::vector<JsonMember<Input>> rows = [] {
    std::vector<JsonMember<Input>> out;
    for (const auto& member : members_of<Content>()) {
      if (member.read_input != nullptr) {
        out.push_back({member.name, member.input == Presence::Required, member.read_input});
      }
    }
    return out;
  }();
  return rows;
}

// The members' first guess at the stored JSON size of `content`.
template <typename Content>
[[nodiscard]] std::size_t estimated_json_bytes(const Content& content) {
  std::size_t total = 0;
  for (const auto& member : members_of<Content>()) {
    if (member.json_bytes != nullptr) total += member.json_bytes(content);
  }
  return total;
}

enum class ItemForm : std::uint8_t { Stored, DetailView };

// Writes the members of `content` that `form` holds, in table order.
template <typename Content>
void write_members(const Content& content, JsonWriter& writer, ItemForm form) {
  for (const auto& member : members_of<Content>()) {
    const auto write = form == ItemForm::Stored ? member.write : member.write_view;
    if (write != nullptr) write(content, member.name, writer);
  }
}

}  // namespace vault::core
