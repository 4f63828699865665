#include "core/payload.hpp"

#include <variant>

#include "core/item_json.hpp"
#include "core/item_model.hpp"
#include "core/json_members.hpp"

namespace vault::core {

namespace {
constexpr std::size_t JSON_BYTES_PER_ITEM = 192;
constexpr std::size_t JSON_BYTES_FRAME = 128;
}  // namespace

std::size_t estimated_payload_json_bytes(const Payload& payload) {
  std::size_t total = JSON_BYTES_FRAME;
  for (const Item& item : payload.items) {
    total += JSON_BYTES_PER_ITEM +
             std::visit([](const auto& content) { return estimated_json_bytes(content); }, item.data);
  }
  return total;
}

void payload_to_json(const Payload& payload, JsonWriter& writer) {
  writer.start_object();
  writer.member_uint("v", payload.v);
  writer.key("items");
  writer.start_array();
  for (const Item& item : payload.items) item_to_json(item, writer);
  writer.end_array();
  writer.key("settings");
  settings_to_json(payload.settings, writer);
  writer.end_object();
}

namespace {
JsonResult<void> read_items(const JsonValue& value, std::string_view key, Payload& payload) {
  auto items = read_records(value, key, &item_from_json, [](std::size_t index, std::string error) {
    return "item " + std::to_string(index) + ": " + error;
  });
  if (!items) return json_fail(std::move(items.error()));
  payload.items = std::move(*items);
  return {};
}

JsonResult<void> read_settings(const JsonValue& value, std::string_view key, Payload& payload) {
  auto settings = settings_from_json(value);
  if (!settings) return json_fail(std::string(key) + ": " + settings.error());
  payload.settings = *settings;
  return {};
}

constexpr JsonMember<Payload> PAYLOAD_MEMBERS[] = {
    {"v", true, &read_slot<&Payload::v>},
    {"items", true, &read_items},
    {"settings", true, &read_settings},
};
}  // namespace

JsonResult<Payload> payload_from_json(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return json_fail(std::move(document.error()));
  Payload payload;
  auto read = read_members<Payload>(*document, PAYLOAD_MEMBERS, payload);
  if (!read) return json_fail(std::move(read.error()));
  return payload;
}

}  // namespace vault::core
