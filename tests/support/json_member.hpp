// json_member.hpp — one member of a parsed JSON object, read the way the back end reads every
// object (read_members): anything but an object, or a name given twice, is refused.
#pragma once

#include <array>
#include <string_view>

#include "core/json.hpp"
#include "core/json_members.hpp"

namespace vault::test {

// The value of the member named `key` (null when there is none), or the reader's reason.
[[nodiscard]] inline core::JsonResult<const core::JsonValue*> json_member(const core::JsonValue& object,
                                                                          std::string_view key) {
  const std::array<core::JsonMember<const core::JsonValue*>, 1> table{{
      {key, false,
       [](const core::JsonValue& value, std::string_view, const core::JsonValue*& found) -> core::JsonResult<void> {
         found = &value;
         return {};
       }},
  }};
  const core::JsonValue* found = nullptr;
  if (auto read = core::read_members<const core::JsonValue*>(object, table, found); !read) return core::json_fail(read.error());
  return found;
}

}  // namespace vault::test
