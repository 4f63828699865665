// json_members.hpp — the one way the back end reads a JSON object into a record: a table of
// members (name, required or not, how its value is read) walked over the object. Unknown
// names are skipped with their values; a name given twice is refused. Stateless; thread-safe.
// Knows nothing of the vault's records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/json.hpp"

namespace vault::core {

template <typename Record>
struct JsonMember {
  std::string_view name;
  bool required;
  JsonResult<void> (*read)(const JsonValue& value, std::string_view key, Record& record);
};

// When a repeated name and a missing member are found, relative to reading the values.
enum class ReadOrder : std::uint8_t {
  // Every name is checked for repeats first, then the members are read as they stand, then
  // the first required member of the table that did not appear fails.
  RepeatsFirst,
  // The members are read as they stand, a repeated name failing where it stands; then the
  // first missing required member fails.
  AsWritten,
  // Repeats first; then the table's members are looked up in the table's order, a missing
  // required one failing where it stands.
  TableOrder,
};

// Reads `object` into `record`. `tag`, a member its caller has read already, is passed over.
template <typename Record>
[[nodiscard]] JsonResult<void> read_members(const JsonValue& object, std::span<const JsonMember<Record>> members,
                                            Record& record, ReadOrder order, std::string_view tag = {}) {
  if (!object.IsObject()) return json_fail(not_an_object(object));
  if (order != ReadOrder::AsWritten) {
    if (auto unique = check_unique_names(object); !unique) return unique;
  }
  const auto read_one = [&](const JsonMember<Record>& member, const JsonValue& value) {
    return member.read(value, member.name, record);
  };
  if (order == ReadOrder::TableOrder) {
    for (const JsonMember<Record>& member : members) {
      const JsonValue* value = find_member(object, member.name);
      if (value == nullptr) {
        if (member.required) return json_fail(missing_member(member.name));
        continue;
      }
      if (auto read = read_one(member, *value); !read) return read;
    }
    return {};
  }

  constexpr std::size_t MAX_TRACKED = 64;
  bool seen[MAX_TRACKED] = {};
  RepeatedNames names(order == ReadOrder::AsWritten ? object.MemberCount() : 0);
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    const std::string_view name = json_string_view(m->name);
    if (!tag.empty() && name == tag) continue;
    if (order == ReadOrder::AsWritten && names.seen_before(name)) return json_fail(duplicate_member(name));
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].name != name) continue;
      if (i < MAX_TRACKED) seen[i] = true;
      if (auto read = read_one(members[i], m->value); !read) return read;
      break;
    }
  }
  for (std::size_t i = 0; i < members.size() && i < MAX_TRACKED; ++i) {
    if (members[i].required && !seen[i]) return json_fail(missing_member(members[i].name));
  }
  return {};
}

}  // namespace vault::core
