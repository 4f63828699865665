// payload.hpp — the plaintext of the vault file: version, items and settings, with the
// stored JSON in both directions. Plain values; the items wipe themselves on release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/item.hpp"
#include "core/json.hpp"
#include "core/settings.hpp"

namespace vault::core {

inline constexpr std::uint32_t PAYLOAD_VERSION = 1;

struct Payload {
  std::uint32_t v = PAYLOAD_VERSION;
  std::vector<Item> items;
  Settings settings;
};

// A first guess at the size of the payload's JSON, so that the writer's buffer rarely grows
// (each growth is one more copy of the plaintext to wipe); the members guess their own share.
[[nodiscard]] std::size_t estimated_payload_json_bytes(const Payload& payload);
// {"v":1,"items":[...],"settings":{...}}
void payload_to_json(const Payload& payload, JsonWriter& writer);
[[nodiscard]] JsonResult<Payload> payload_from_json(std::string_view text);

}  // namespace vault::core
