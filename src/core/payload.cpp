#include "core/payload.hpp"

#include <limits>

#include "core/item_json.hpp"

namespace vault::core {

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
JsonResult<std::vector<Item>> read_items(const JsonValue& value) {
  if (!value.IsArray()) return json_fail("invalid type for `items`: " + json_type_name(value) + ", expected an array");
  std::vector<Item> items;
  items.reserve(value.Size());
  for (const JsonValue& element : value.GetArray()) {
    auto item = item_from_json(element);
    if (!item) return json_fail("item " + std::to_string(items.size()) + ": " + item.error());
    items.push_back(std::move(*item));
  }
  return items;
}
}  // namespace

JsonResult<Payload> payload_from_json(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return json_fail(std::move(document.error()));
  const JsonValue& root = *document;
  auto object = JsonObject::open(root);
  if (!object) return json_fail(std::move(object.error()));

  Payload payload;
  bool has_v = false;
  bool has_items = false;
  bool has_settings = false;
  for (auto m = root.MemberBegin(); m != root.MemberEnd(); ++m) {
    const std::string_view key = json_string_view(m->name);
    const JsonValue& v = m->value;
    if (key == "v") {
      auto version = json_uint(v, key, std::numeric_limits<std::uint32_t>::max());
      if (!version) return json_fail(std::move(version.error()));
      payload.v = static_cast<std::uint32_t>(*version);
      has_v = true;
    } else if (key == "items") {
      auto items = read_items(v);
      if (!items) return json_fail(std::move(items.error()));
      payload.items = std::move(*items);
      has_items = true;
    } else if (key == "settings") {
      auto settings = settings_from_json(v);
      if (!settings) return json_fail("settings: " + settings.error());
      payload.settings = *settings;
      has_settings = true;
    }
  }
  if (!has_v) return json_fail(missing_member("v"));
  if (!has_items) return json_fail(missing_member("items"));
  if (!has_settings) return json_fail(missing_member("settings"));
  return payload;
}

}  // namespace vault::core
