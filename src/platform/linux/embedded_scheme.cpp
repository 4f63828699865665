/*
 * Answers the web view's requests for the embedded scheme from memory. register_on hooks the
 * scheme into a web context, WebKit then calls on_request, and serve checks the asking view, the
 * address and the method before it looks up the asset. Each request is finished exactly once,
 * either with an error or with a response carrying the asset and its headers.
 */
#include "platform/linux/embedded_scheme.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/linux/embedded_origin.hpp"

namespace vault::platform::gtk {

EmbeddedScheme::EmbeddedScheme(AssetLookup assets, PagePolicy page_policy, std::function<WebKitWebView*()> view)
    : assets_(std::move(assets)), page_policy_(std::move(page_policy)), view_(std::move(view)) {}

// The context keeps a bare pointer to this object and no destroy callback, so the object must stay
// alive and in place while requests can arrive.
void EmbeddedScheme::register_on(WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Pages of a secure scheme count as a secure context, and CORS-enabled lets cross-origin rules
  // apply to the scheme instead of refusing such requests outright.
  webkit_security_manager_register_uri_scheme_as_secure(security, PAGE_SCHEME);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, PAGE_SCHEME);
  webkit_web_context_register_uri_scheme(context, PAGE_SCHEME, on_request, this, nullptr);
}

void EmbeddedScheme::on_request(WebKitURISchemeRequest* request, void* self) {
  static_cast<EmbeddedScheme*>(self)->serve(request);
}

void EmbeddedScheme::serve(WebKitURISchemeRequest* request) {
  const auto refuse = [request](GIOErrorEnum code, const char* text) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, code, text);
    webkit_uri_scheme_request_finish_error(request, error);
  };
  // Asked afresh for each request, because the view is created after this object; until it is
  // known, everything is refused.
  WebKitWebView* view = view_();
  if (view == nullptr || webkit_uri_scheme_request_get_web_view(request) != view ||
      !is_embedded_uri(webkit_uri_scheme_request_get_uri(request))) {
    refuse(G_IO_ERROR_PERMISSION_DENIED, "Only the window's own pages are served.");
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A null method passes like GET.
  if (method != nullptr && g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0) {
    refuse(G_IO_ERROR_NOT_SUPPORTED, "Only GET requests are served.");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // An unset lookup function counts as a missing file, as calling an empty std::function would
  // throw.
  std::optional<WebAsset> asset = assets_ ? assets_(path != nullptr ? path : "") : std::nullopt;
  if (!asset) {
    refuse(G_IO_ERROR_NOT_FOUND, "No such file in the embedded set.");
    return;
  }
  // Copies the asset's bytes, because WebKit may still read the stream after serve has returned
  // and the asset is gone.
  g_autoptr(GBytes) bytes = g_bytes_new(asset->bytes.data(), asset->bytes.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  // The policy goes out as a header: a meta tag cannot carry frame-ancestors.
  if (asset->content_type.starts_with("text/html") && page_policy_) {
    // The prefix test also matches types with parameters, such as "text/html; charset=utf-8".
    const std::string policy = page_policy_(path != nullptr ? path : "");
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace vault::platform::gtk
