// content_security_policy.hpp — the page's content security policy, nine directives, and the
// text the shell sends with an HTML page (script-src plus that page's script hashes).
// Constants and pure functions; any thread. Does not serve anything.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace vault::config {

// The scheme under which the shell serves the embedded page, and the page's origin ('self').
inline constexpr std::string_view PAGE_SCHEME = "tarvokseal";
inline constexpr std::string_view PAGE_ORIGIN = "tarvokseal://localhost";
// The page's URL for the window's page "index.html".
inline constexpr std::string_view MAIN_PAGE_URL = "tarvokseal://localhost/index.html";

// connect-src: the shell's own IPC scheme and its local address. Commands and events travel
// through WebKit's script message handler, which the policy does not govern, so these two
// open no network address: only a scheme that the shell alone can register.
inline constexpr std::string_view IPC_SCHEME_SOURCE = "tarvokseal-ipc:";
inline constexpr std::string_view IPC_LOCAL_SOURCE = "tarvokseal-ipc://localhost";

struct CspDirective {
  std::string_view name;
  std::string_view sources;
};

inline constexpr std::array<CspDirective, 9> CSP_DIRECTIVES = {{
    {"default-src", "'none'"},
    {"script-src", "'self'"},
    {"style-src", "'self' 'unsafe-inline'"},
    {"font-src", "'self'"},
    {"img-src", "'self' data:"},
    {"connect-src", "tarvokseal-ipc: tarvokseal-ipc://localhost"},
    {"base-uri", "'none'"},
    {"form-action", "'none'"},
    {"frame-ancestors", "'none'"},
}};

// The directives joined with "; ".
[[nodiscard]] std::string content_security_policy();

// The same policy with each hash ('sha256-…', quotes included) appended to script-src, in order.
[[nodiscard]] std::string content_security_policy_with_script_hashes(std::span<const std::string_view> hashes);

}  // namespace vault::config
