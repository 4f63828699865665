// settings.hpp — the user's settings, stored inside the encrypted payload, with their JSON.
// Plain values. The allowed values are checked by validation.hpp, not here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json.hpp"

namespace vault::core {

struct Settings {
  std::uint8_t auto_lock_min = 5;
  std::uint8_t clipboard_clear_s = 20;
  std::optional<std::int64_t> last_export;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// A new vault's settings: 5 minutes, 20 seconds, never exported.
[[nodiscard]] inline Settings default_settings() { return Settings{}; }

// {"auto_lock_min":n,"clipboard_clear_s":n,"last_export":n|null}
void settings_to_json(const Settings& settings, JsonWriter& writer);
// From an already parsed value (the "settings" argument of set_settings, or the payload's).
[[nodiscard]] JsonResult<Settings> settings_from_json(const JsonValue& value);
// From JSON text.
[[nodiscard]] JsonResult<Settings> settings_from_json(std::string_view text);

}  // namespace vault::core
