// json_members.hpp — the one way the back end reads a JSON object into a record: a table of
// members (name, required or not, how its value is read) walked over the object, and readers
// for a record's slot chosen by the slot's type. Unknown names are skipped with their values; a
// name given twice is refused. Stateless; thread-safe. Knows nothing of the vault's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json.hpp"
#include "core/secret_string.hpp"

namespace vault::core {

template <typename Record>
struct JsonMember {
  std::string_view name;
  bool required;
  JsonResult<void> (*read)(const JsonValue& value, std::string_view key, Record& record);
};

// Where a repeated name fails.
enum class Repeats : std::uint8_t {
  // Before anything is read: every name of the object is checked first. The order of every
  // reader but one.
  First,
  // Where the repeat stands, so that a failure of an earlier member wins: the order of
  // save_item's "item", whose reason the interface shows (an item input whose first "title"
  // is a number and whose second is a text fails on the number's type).
  WhereTheyStand,
  // Not looked for: an earlier read of the same object has refused them already.
  CheckedAlready,
};

// Reads `object` into `record`: repeats (as `repeats` says), then the members in the order the
// object gives them, each failing where it stands, then the first required member of the table
// that did not appear. `tag`, a member its caller has read already, is passed over.
template <typename Record>
[[nodiscard]] JsonResult<void> read_members(const JsonValue& object, std::span<const JsonMember<Record>> members,
                                            Record& record, Repeats repeats = Repeats::First,
                                            std::string_view tag = {}) {
  if (!object.IsObject()) return json_fail(not_an_object(object));
  if (repeats == Repeats::First) {
    if (auto unique = check_unique_names(object); !unique) return unique;
  }
  std::vector<bool> seen(members.size(), false);
  RepeatedNames names(repeats == Repeats::WhereTheyStand ? object.MemberCount() : 0);
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    const std::string_view name = json_string_view(m->name);
    if (!tag.empty() && name == tag) continue;
    if (repeats == Repeats::WhereTheyStand && names.seen_before(name)) return json_fail(duplicate_member(name));
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].name != name) continue;
      seen[i] = true;
      if (auto read = members[i].read(m->value, name, record); !read) return read;
      break;
    }
  }
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i].required && !seen[i]) return json_fail(missing_member(members[i].name));
  }
  return {};
}

// ---- Readers for a record's slot, by the slot's type ---------------------------------------------

namespace json_slot_detail {
template <typename T>
struct Optional : std::false_type {
  using Inner = T;
};
template <typename T>
struct Optional<std::optional<T>> : std::true_type {
  using Inner = T;
};
template <typename M, typename R>
R record_of(M R::*);
template <typename M, typename R>
M member_of(M R::*);
}  // namespace json_slot_detail

template <auto Slot>
using RecordOf = decltype(json_slot_detail::record_of(Slot));
template <auto Slot>
using SlotOf = decltype(json_slot_detail::member_of(Slot));
template <auto Slot>
inline constexpr bool is_optional_slot = json_slot_detail::Optional<SlotOf<Slot>>::value;

// One value of type T: a boolean, a text (SecretString or std::string) or an integer over T's
// whole range. `or_null` only names null in a text's or boolean's reason, where null is allowed.
template <typename T>
[[nodiscard]] JsonResult<T> json_value_as(const JsonValue& value, std::string_view key, bool or_null) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!value.IsBool()) return json_fail(wrong_type(key, or_null ? "a boolean or null" : "a boolean", value));
    return value.GetBool();
  } else if constexpr (std::is_same_v<T, SecretString> || std::is_same_v<T, std::string>) {
    if (!value.IsString()) return json_fail(wrong_type(key, or_null ? "a string or null" : "a string", value));
    return T(json_string_view(value));
  } else if constexpr (std::is_signed_v<T>) {
    static_assert(std::is_integral_v<T>);
    auto n = json_int(value, key, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (!n) return json_fail(std::move(n.error()));
    return static_cast<T>(*n);
  } else {
    static_assert(std::is_integral_v<T>);
    auto n = json_uint(value, key, std::numeric_limits<T>::max());
    if (!n) return json_fail(std::move(n.error()));
    return static_cast<T>(*n);
  }
}

// Reads the member at `Slot` by its type; an optional slot also takes null, which reads as absent.
template <auto Slot>
[[nodiscard]] JsonResult<void> read_slot(const JsonValue& value, std::string_view key, RecordOf<Slot>& record) {
  using Inner = typename json_slot_detail::Optional<SlotOf<Slot>>::Inner;
  if constexpr (is_optional_slot<Slot>) {
    if (value.IsNull()) {
      (record.*Slot).reset();
      return {};
    }
  }
  auto read = json_value_as<Inner>(value, key, is_optional_slot<Slot>);
  if (!read) return json_fail(std::move(read.error()));
  record.*Slot = std::move(*read);
  return {};
}

// An array of records, each element read by `read` (a JsonValue to a JsonResult). An element's
// failure is handed to `reword` with the element's index, for the caller's prefix.
template <typename Read, typename Reword>
[[nodiscard]] auto read_records(const JsonValue& value, std::string_view key, Read read, Reword reword)
    -> JsonResult<std::vector<typename std::invoke_result_t<Read&, const JsonValue&>::value_type>> {
  if (!value.IsArray()) return json_fail(wrong_type(key, "an array", value));
  std::vector<typename std::invoke_result_t<Read&, const JsonValue&>::value_type> records;
  records.reserve(value.Size());
  for (const JsonValue& element : value.GetArray()) {
    auto record = read(element);
    if (!record) return json_fail(reword(records.size(), std::move(record.error())));
    records.push_back(std::move(*record));
  }
  return records;
}

// Reads the member at `Slot`, an enumeration named by one of `names` (the enumerator's value is
// its index there).
template <auto Slot, std::span<const std::string_view> (*Names)()>
[[nodiscard]] JsonResult<void> read_named_slot(const JsonValue& value, std::string_view key, RecordOf<Slot>& record) {
  auto index = json_name_index(value, key, Names());
  if (!index) return json_fail(std::move(index.error()));
  record.*Slot = static_cast<SlotOf<Slot>>(*index);
  return {};
}

}  // namespace vault::core
