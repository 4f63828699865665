/*
 * Settles WebKit's policy, window, permission and download signals on the spot, without keeping
 * state. The decision and permission handlers return TRUE, which stops WebKit's default handling
 * from running after them. View rules and the download rule are connected separately, since
 * downloads are announced by the context; both must be in place before the first load to cover it.
 */
#include "platform/linux/navigation_policy.hpp"

#include <webkit2/webkit2.h>

#include "platform/linux/embedded_origin.hpp"

namespace vault::platform::gtk {
namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      // Action and request are borrowed from the decision, so neither is released here.
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      // Only the embedded pages: a dropped file, a link or a script cannot take the view away.
      if (is_embedded_uri(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // This stage follows an accepted navigation, once the content type is known; ignoring it
      // drops the load.
      if (webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);  // no downloads
      }
      return TRUE;
    }
    default:
      // Decision kinds not named above are refused.
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

// A null widget tells WebKit that no new view exists, so a script's window.open gets no window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

// Cancels at the context, so it also catches downloads that did not come through a policy
// decision.
void on_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

}  // namespace

void refuse_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download), nullptr);
}

void apply_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), nullptr);
}

}  // namespace vault::platform::gtk
