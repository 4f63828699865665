/*
 * Builds the configuration as owned strings from the header's constants, and splits the one
 * address among them into its parts. The address is parsed first and its error returned at once,
 * so a caller gets a complete configuration or none. Nothing is kept between calls.
 */
#include "config/app_configuration.hpp"

#include <charconv>

#include "config/content_security_policy.hpp"

namespace vault::config {

WindowSettings main_window_settings() {
  WindowSettings window;
  window.label = std::string(MAIN_WINDOW_LABEL);
  window.page = std::string(MAIN_WINDOW_PAGE);
  window.title = std::string(PRODUCT_NAME);
  return window;
}

core::Result<HttpAddress> parse_http_address(std::string_view text) {
  const auto bad = [&] { return core::fail(core::ErrorCode::Invalid, "Invalid address: " + std::string(text)); };
  HttpAddress address;
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return bad();
  address.scheme = std::string(text.substr(0, scheme_end));
  if (address.scheme != "http" && address.scheme != "https") return bad();
  std::string_view rest = text.substr(scheme_end + 3);
  const auto path_start = rest.find('/');
  std::string_view authority = rest.substr(0, path_start);
  // The path keeps its leading slash and whatever follows it. Without a slash, path_start is npos,
  // so the authority takes the whole rest and the path becomes "/".
  address.path = path_start == std::string_view::npos ? "/" : std::string(rest.substr(path_start));
  // With no colon, npos makes the host the whole authority and the scheme's default port stands.
  // "localhost:1420" splits into "localhost" and 1420.
  const auto colon = authority.rfind(':');
  std::string_view host = authority.substr(0, colon);
  address.port = address.scheme == "https" ? 443 : 80;
  if (colon != std::string_view::npos) {
    std::string_view port = authority.substr(colon + 1);
    // Wider than the port, so 70000 is read whole and refused by the range check; the cast below
    // would cut it to 4464. The end check refuses "80x", where parsing stops early.
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc{} || end != port.data() + port.size() || value == 0 || value > 65535) {
      return bad();
    }
    address.port = static_cast<std::uint16_t>(value);
  }
  if (host.empty()) return bad();
  // User names ("@"), bracketed IPv6 addresses and a second colon all fail here.
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    if (!ok) return bad();
  }
  address.host = std::string(host);
  return address;
}

core::Result<AppConfiguration> make_app_configuration() {
  auto dev_server = parse_http_address(DEV_SERVER_URL);
  if (!dev_server) return tl::unexpected(dev_server.error());
  AppConfiguration config;
  config.product_name = std::string(PRODUCT_NAME);
  config.version = std::string(VERSION_TEXT);
  config.identifier = std::string(IDENTIFIER);
  config.windows.push_back(main_window_settings());
  config.content_security_policy = content_security_policy();
  config.dev_server = std::move(*dev_server);
  config.built_interface_folder = std::string(BUILT_INTERFACE_FOLDER);
  config.bundle_icons.assign(BUNDLE_ICONS.begin(), BUNDLE_ICONS.end());
  return config;
}

}  // namespace vault::config
