#include "core/settings.hpp"

#include "core/json_members.hpp"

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

namespace {
constexpr JsonMember<Settings> SETTINGS_MEMBERS[] = {
    {"auto_lock_min", true, &read_slot<&Settings::auto_lock_min>},
    {"clipboard_clear_s", true, &read_slot<&Settings::clipboard_clear_s>},
    {"last_export", false, &read_slot<&Settings::last_export>},
};
}  // namespace

JsonResult<Settings> settings_from_json(const JsonValue& value) {
  Settings settings;
  auto read = read_members<Settings>(value, SETTINGS_MEMBERS, settings);
  if (!read) return json_fail(std::move(read.error()));
  return settings;
}

JsonResult<Settings> settings_from_json(std::string_view text) {
  auto document = parse_json(text);
  if (!document) return json_fail(std::move(document.error()));
  return settings_from_json(static_cast<const JsonValue&>(*document));
}

}  // namespace vault::core
