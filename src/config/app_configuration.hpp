// app_configuration.hpp — the program's fixed identity, its one window and where its interface
// comes from; all constants, fixed when the program is built. Plain values, safe to read from
// any thread. Does not open the window: the desktop shell does that from these values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.hpp"
#include "core/product_name.hpp"

namespace vault::config {

using core::PRODUCT_NAME;
inline constexpr std::string_view VERSION_TEXT = "1.0.0";
// Names the per-user application-data folder that holds the vault file.
inline constexpr std::string_view IDENTIFIER = "com.tarvokseal.vault";
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
// The window's page; the asset set holds it under "/index.html".
inline constexpr std::string_view MAIN_WINDOW_PAGE = "index.html";
// Where the page is loaded from while the interface is developed (`npm run dev` style servers).
inline constexpr std::string_view DEV_SERVER_URL = "http://localhost:1420/";
// What the interface's build produces, relative to the project folder.
inline constexpr std::string_view BUILT_INTERFACE_FOLDER = "ui/dist";
inline constexpr std::array<std::string_view, 5> BUNDLE_ICONS = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico",
};

struct SizePx {
  std::uint32_t width;
  std::uint32_t height;
  friend bool operator==(const SizePx&, const SizePx&) = default;
};

enum class WindowTheme { FollowSystem, Light, Dark };

// The one window. Every option that acts on this program is spelled out, shell defaults too,
// so nothing depends on what a toolkit happens to default to.
struct WindowSettings {
  std::string label;
  std::string page;
  std::string title;
  SizePx inner_size{1040, 680};
  SizePx min_inner_size{720, 480};
  std::optional<SizePx> max_inner_size;  // none: as large as the screen allows
  bool centered = false;                 // the system places the window
  bool created_at_startup = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focused = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool shadow = true;
  // Files dragged onto the window are not taken by the shell.
  bool drag_drop_enabled = false;
  // Ctrl +/-/0 zoom the page.
  bool zoom_hotkeys_enabled = true;
  bool incognito = false;
  bool browser_extensions_enabled = false;
  bool scripting_enabled = true;
  bool developer_tools = false;
  WindowTheme theme = WindowTheme::FollowSystem;
};

struct HttpAddress {
  std::string scheme;
  std::string host;
  std::uint16_t port = 0;
  std::string path;
  friend bool operator==(const HttpAddress&, const HttpAddress&) = default;
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;  // exactly one: "main"
  std::string content_security_policy;
  HttpAddress dev_server;
  std::string built_interface_folder;
  std::vector<std::string> bundle_icons;
};

[[nodiscard]] WindowSettings main_window_settings();

// "http://host:port/path" (port and path optional); anything else is Invalid.
[[nodiscard]] core::Result<HttpAddress> parse_http_address(std::string_view text);

// Fails only if one of the constants above stopped parsing.
[[nodiscard]] core::Result<AppConfiguration> make_app_configuration();

}  // namespace vault::config
