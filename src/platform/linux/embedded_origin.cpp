/*
 * Builds page addresses in the embedded origin and checks whether an address belongs to it, by
 * parsed parts rather than by text prefix.
 */
#include "platform/linux/embedded_origin.hpp"

#include <glib.h>

namespace vault::platform::gtk {

std::string embedded_page_uri(std::string_view page) {
  return std::string(PAGE_SCHEME) + "://" + PAGE_HOST + "/" + std::string(page);
}

bool is_embedded_uri(const char* uri) {
  if (uri == nullptr) return false;
  g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return false;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  return scheme != nullptr && host != nullptr && g_ascii_strcasecmp(scheme, PAGE_SCHEME) == 0 &&
         g_ascii_strcasecmp(host, PAGE_HOST) == 0 && g_uri_get_port(parsed) == -1 &&
         g_uri_get_userinfo(parsed) == nullptr;
}

}  // namespace vault::platform::gtk
