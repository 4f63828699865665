#include "core/settings.hpp"

#include <limits>

namespace vault::core {

void settings_to_json(const Settings& settings, JsonWriter& writer) {
  writer.start_object();
  writer.member_uint("auto_lock_min", settings.auto_lock_min);
  writer.member_uint("clipboard_clear_s", settings.clipboard_clear_s);
  writer.key("last_export");
  if (settings.last_export) {
    writer.int64(*settings.last_export);
  } else {
    writer.null();
  }
  writer.end_object();
}

JsonResult<Settings> settings_from_json(const JsonValue& value) {
  auto object = JsonObject::open(value);
  if (!object) return json_fail(std::move(object.error()));

  Settings settings;
  bool has_auto_lock = false;
  bool has_clipboard = false;
  for (auto m = value.MemberBegin(); m != value.MemberEnd(); ++m) {
    const std::string_view key = json_string_view(m->name);
    const JsonValue& v = m->value;
    if (key == "auto_lock_min" || key == "clipboard_clear_s") {
      auto n = json_uint(v, key, std::numeric_limits<std::uint8_t>::max());
      if (!n) return json_fail(std::move(n.error()));
      if (key == "auto_lock_min") {
        settings.auto_lock_min = static_cast<std::uint8_t>(*n);
        has_auto_lock = true;
      } else {
        settings.clipboard_clear_s = static_cast<std::uint8_t>(*n);
        has_clipboard = true;
      }
    } else if (key == "last_export") {
      if (v.IsNull()) {
        settings.last_export.reset();
      } else {
        auto n = json_int(v, key, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
        if (!n) return json_fail(std::move(n.error()));
        settings.last_export = *n;
      }
    }
  }
  if (!has_auto_lock) return json_fail(missing_member("auto_lock_min"));
  if (!has_clipboard) return json_fail(missing_member("clipboard_clear_s"));
  return settings;
}

JsonResult<Settings> settings_from_json(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return json_fail(std::move(document.error()));
  return settings_from_json(static_cast<const JsonValue&>(*document));
}

}  // namespace vault::core
