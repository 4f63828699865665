#include "platform/linux/web_view.hpp"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

#include "gtk_fixture.hpp"
#include "platform/desktop_shell.hpp"
#include "platform/linux/embedded_scheme.hpp"
#include "platform/linux/page_bridge.hpp"

namespace vault::platform::gtk {
namespace {

using WebViewTest = test::GtkFixture;

// The page is drawn on the CPU: WebKit's own default composites with GL where it can, which
// stalls or blanks the window on software GL and several GPU stacks.
TEST_F(WebViewTest, TheViewDrawsWithoutHardwareAcceleration) {
  EmbeddedScheme scheme([](std::string_view) { return std::optional<WebAsset>(); },
                        [](std::string_view) { return std::string(); }, []() -> WebKitWebView* { return nullptr; });
  PageBridge bridge("main", PageGate(), []() -> WebKitWebView* { return nullptr; });
  WebKitWebView* view = create_web_view("web-view-test", scheme, bridge);
  g_object_ref_sink(view);

  EXPECT_EQ(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view)),
            WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  gtk_widget_destroy(GTK_WIDGET(view));
  g_object_unref(view);
}

}  // namespace
}  // namespace vault::platform::gtk
