// The fixed configuration: policy, window, identity, package, permissions, and the context.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/app_context.hpp"
#include "config/content_security_policy.hpp"
#include "config/embedded_assets.hpp"

namespace vault::config {
namespace {

std::vector<std::pair<std::string, std::string>> directives_of(const std::string& policy) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= policy.size()) {
    auto end = policy.find("; ", start);
    if (end == std::string::npos) end = policy.size();
    const std::string directive = policy.substr(start, end - start);
    const auto space = directive.find(' ');
    out.emplace_back(directive.substr(0, space), directive.substr(space + 1));
    start = end + 2;
  }
  return out;
}

TEST(ContentSecurityPolicy, HoldsTheNineDirectivesInOrder) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"default-src", "'none'"},
      {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"font-src", "'self'"},
      {"img-src", "'self' data:"},
      {"connect-src", "tarvokseal-ipc: tarvokseal-ipc://localhost"},
      {"base-uri", "'none'"},
      {"form-action", "'none'"},
      {"frame-ancestors", "'none'"},
  };
  EXPECT_EQ(directives_of(content_security_policy()), expected);
  EXPECT_EQ(content_security_policy(),
            "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
            "img-src 'self' data:; connect-src tarvokseal-ipc: tarvokseal-ipc://localhost; base-uri 'none'; "
            "form-action 'none'; frame-ancestors 'none'");
  EXPECT_EQ(std::string(IPC_SCHEME_SOURCE) + " " + std::string(IPC_LOCAL_SOURCE), expected[5].second);
}

TEST(ContentSecurityPolicy, AddsHashesToScriptSrcOnlyInTheOrderGiven) {
  const std::string_view hashes[] = {"'sha256-AAAA'", "'sha256-BBBB'"};
  const auto directives = directives_of(content_security_policy_with_script_hashes(hashes));
  const auto plain = directives_of(content_security_policy());
  ASSERT_EQ(directives.size(), 9u);
  for (std::size_t i = 0; i < directives.size(); ++i) {
    if (directives[i].first == "script-src") {
      EXPECT_EQ(directives[i].second, "'self' 'sha256-AAAA' 'sha256-BBBB'");
    } else {
      EXPECT_EQ(directives[i], plain[i]);
    }
  }
}

TEST(WindowSettings, OneMainWindowAsTheProgramOpensIt) {
  const WindowSettings w = main_window_settings();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.page, "index.html");
  EXPECT_EQ(w.title, "Tarvokseal Portable Vault");
  EXPECT_EQ(w.inner_size, (SizePx{1040, 680}));
  EXPECT_EQ(w.min_inner_size, (SizePx{720, 480}));
  EXPECT_FALSE(w.max_inner_size.has_value());
  EXPECT_FALSE(w.centered);
  EXPECT_TRUE(w.created_at_startup && w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.decorations && w.visible && w.focused && w.focusable && w.shadow && w.scripting_enabled);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top || w.always_on_bottom);
  EXPECT_FALSE(w.visible_on_all_workspaces || w.skip_taskbar || w.content_protected || w.incognito);
  EXPECT_FALSE(w.browser_extensions_enabled || w.developer_tools);
  // The two that differ from a shell's usual defaults.
  EXPECT_FALSE(w.drag_drop_enabled);
  EXPECT_TRUE(w.zoom_hotkeys_enabled);
  EXPECT_EQ(w.theme, WindowTheme::FollowSystem);
}

TEST(AppConfiguration, HoldsTheProgramsFixedIdentity) {
  auto config = make_app_configuration();
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->product_name, "Tarvokseal Portable Vault");
  EXPECT_EQ(config->version, "1.0.0");
  EXPECT_EQ(config->identifier, "com.tarvokseal.vault");
  ASSERT_EQ(config->windows.size(), 1u);
  EXPECT_EQ(config->windows[0].label, "main");
  EXPECT_EQ(config->content_security_policy, content_security_policy());
  EXPECT_EQ(config->dev_server, (HttpAddress{"http", "localhost", 1420, "/"}));
  EXPECT_EQ(config->built_interface_folder, "ui/dist");
  EXPECT_EQ(config->bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png", "icons/icon.icns",
                                                           "icons/icon.ico"}));
}

TEST(HttpAddress, ParsesHostPortAndPathAndRefusesTheRest) {
  EXPECT_EQ(parse_http_address("http://localhost:1420/").value(), (HttpAddress{"http", "localhost", 1420, "/"}));
  EXPECT_EQ(parse_http_address("http://127.0.0.1").value(), (HttpAddress{"http", "127.0.0.1", 80, "/"}));
  EXPECT_EQ(parse_http_address("https://a.b:8443/x/y").value(), (HttpAddress{"https", "a.b", 8443, "/x/y"}));
  for (std::string_view bad : {"", "localhost:1420", "ftp://host/", "http://", "http://:80/", "http://host:/",
                               "http://host:0/", "http://host:65536/", "http://host:12a/", "http://ho st/",
                               "http://user@host/"}) {
    EXPECT_EQ(parse_http_address(bad).error(),
              (core::AppError{core::ErrorCode::Invalid, "Invalid address: " + std::string(bad)}))
        << bad;
  }
}

struct VersionCase {
  const char* name;
  const char* text;
  bool valid;
  SemanticVersion expected;
};

class SemanticVersionTest : public testing::TestWithParam<VersionCase> {};

TEST_P(SemanticVersionTest, Parses) {
  const VersionCase& c = GetParam();
  auto parsed = parse_semantic_version(c.text);
  if (c.valid) {
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
  } else {
    EXPECT_EQ(parsed.error(), (core::AppError{core::ErrorCode::Invalid, std::string("Invalid semantic version: ") + c.text}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SemanticVersionTest,
    testing::Values(VersionCase{"Plain", "1.0.0", true, {1, 0, 0, "", ""}},
                    VersionCase{"Large", "12.345.6789", true, {12, 345, 6789, "", ""}},
                    VersionCase{"PreAndBuild", "2.1.3-rc.1+build-7", true, {2, 1, 3, "rc.1", "build-7"}},
                    VersionCase{"TwoParts", "1.0", false, {}}, VersionCase{"FourParts", "1.0.0.0", false, {}},
                    VersionCase{"LeadingZero", "01.0.0", false, {}}, VersionCase{"Empty", "", false, {}},
                    VersionCase{"Sign", "+1.0.0", false, {}}, VersionCase{"EmptyPre", "1.0.0-", false, {}},
                    VersionCase{"EmptyPart", "1..0", false, {}}, VersionCase{"Letters", "1.x.0", false, {}},
                    VersionCase{"Overflow", "1.0.99999999999999999999", false, {}}),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(PackageInfo, NamesTheProductWithItsParsedVersion) {
  auto info = make_package_info();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->name, "Tarvokseal Portable Vault");
  EXPECT_EQ(info->version, (SemanticVersion{1, 0, 0, "", ""}));
  EXPECT_EQ(info->authors, std::vector<std::string>{"Tarvokseal Team"});
  EXPECT_EQ(info->description, "Tarvokseal Portable Vault \xE2\x80\x94 Local-only encrypted password manager");
  EXPECT_EQ(info->package_name, "tarvokseal_vault");
}

TEST(PagePermissions, GrantEventSubscriptionsToTheEmbeddedMainPageOnly) {
  const PagePermissions permissions = make_page_permissions();
  EXPECT_TRUE(page_may_call(permissions, "main", true, OP_EVENT_SUBSCRIBE));
  EXPECT_TRUE(page_may_call(permissions, "main", true, OP_EVENT_UNSUBSCRIBE));
  // Another window, a pattern-like label, or a page not served from the asset set.
  EXPECT_FALSE(page_may_call(permissions, "other", true, OP_EVENT_SUBSCRIBE));
  EXPECT_FALSE(page_may_call(permissions, "main*", true, OP_EVENT_SUBSCRIBE));
  EXPECT_FALSE(page_may_call(permissions, "Main", true, OP_EVENT_SUBSCRIBE));
  EXPECT_FALSE(page_may_call(permissions, "main", false, OP_EVENT_SUBSCRIBE));
  for (std::string_view refused : {"window.set_size", "window.close", "window.set_title", "window.create",
                                   "webview.set_zoom", "app.exit", "dialog.open", "dialog.message", ""}) {
    EXPECT_FALSE(page_may_call(permissions, "main", true, refused)) << refused;
  }
}

TEST(AppContext, TakesTheAssetSetOverAndDecodesTheWindowIcon) {
  const AssetSet& assets = embedded_asset_set();
  auto context = build_app_context(assets);
  ASSERT_TRUE(context.has_value());
  EXPECT_EQ(context->assets.files.data(), assets.files.data());
  EXPECT_EQ(context->assets.files.size(), assets.files.size());
  EXPECT_EQ(context->config.identifier, "com.tarvokseal.vault");
  EXPECT_EQ(context->package.version, (SemanticVersion{1, 0, 0, "", ""}));
  ASSERT_EQ(context->permissions.grants.size(), 1u);
  EXPECT_EQ(context->permissions.grants[0].window_label, "main");
  ASSERT_TRUE(context->default_window_icon.has_value());
  EXPECT_EQ(context->default_window_icon->width, 32u);
  EXPECT_EQ(context->default_window_icon->height, 32u);
  EXPECT_EQ(context->default_window_icon->rgba.size(), 32u * 32u * 4u);
}

TEST(AppContext, AMalformedIconLeavesTheWindowWithoutOneAndStartUpGoesOn) {
  AssetSet assets = embedded_asset_set();
  assets.window_icon.height = 31;  // pixels no longer match the size
  auto context = build_app_context(assets);
  ASSERT_TRUE(context.has_value());
  EXPECT_FALSE(context->default_window_icon.has_value());
  assets.window_icon = {};
  context = build_app_context(assets);
  ASSERT_TRUE(context.has_value());
  EXPECT_FALSE(context->default_window_icon.has_value());
}

}  // namespace
}  // namespace vault::config
