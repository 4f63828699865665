// embedded_origin.hpp — the one origin the window's pages come from (tarvokseal://localhost/)
// and the test of whether a URI belongs to it. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace vault::platform::gtk {

inline constexpr const char* PAGE_SCHEME = "tarvokseal";
inline constexpr const char* PAGE_HOST = "localhost";

// The URI of the embedded page `page` ("index.html", relative to the embedded root).
[[nodiscard]] std::string embedded_page_uri(std::string_view page);

// True for our scheme and host (in any case) with no port and no user info; false for null.
[[nodiscard]] bool is_embedded_uri(const char* uri);

}  // namespace vault::platform::gtk
