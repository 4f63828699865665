// The fixed configuration: policy, window, identity, package, permissions, and the context.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/app_context.hpp"
#include "config/content_security_policy.hpp"
#include "config/embedded_assets.hpp"
#include "support/case_name.hpp"

namespace vault::config {

// Sizes in failure messages as 1040x680 rather than their bytes.
void PrintTo(const SizePx& size, std::ostream* os) { *os << size.width << "x" << size.height; }

namespace {

// Cuts a policy at each semicolon and space, then splits each piece at its first space into name
// and value: base-uri 'none'; form-action 'none' gives base-uri with 'none', then form-action with
// 'none'. Order is kept, because the tests compare by position.
std::vector<std::pair<std::string, std::string>> directives_of(const std::string& policy) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start <= policy.size()) {
    auto end = policy.find("; ", start);
    // The last directive has no separator after it and runs to the end. start then becomes size +
    // 2, past the loop's limit. An empty policy still gives one pair of empty texts.
    if (end == std::string::npos) end = policy.size();
    const std::string directive = policy.substr(start, end - start);
    const auto space = directive.find(' ');
    // For a directive without a space, find gives npos and npos + 1 wraps to 0, so its name would
    // be repeated as its value. The nine expected directives all have a value.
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
  // Index 5 is connect-src; the two constants have to join to the same sources that the policy
  // names.
  EXPECT_EQ(std::string(IPC_SCHEME_SOURCE) + " " + std::string(IPC_LOCAL_SOURCE), expected[5].second);
}

TEST(ContentSecurityPolicy, AddsHashesToScriptSrcOnlyInTheOrderGiven) {
  const std::string_view hashes[] = {"'sha256-AAAA'", "'sha256-BBBB'"};
  const auto directives = directives_of(content_security_policy_with_script_hashes(hashes));
  const auto plain = directives_of(content_security_policy());
  ASSERT_EQ(directives.size(), 9u);
  // Walking by index compares each directive with the one at the same place in the plain policy,
  // so a reordered or altered neighbour fails as well as a hash in the wrong directive.
  for (std::size_t i = 0; i < directives.size(); ++i) {
    if (directives[i].first == "script-src") {
      EXPECT_EQ(directives[i].second, "'self' 'sha256-AAAA' 'sha256-BBBB'");
    } else {
      EXPECT_EQ(directives[i], plain[i]);
    }
  }
}

// A PNG's pixel size, from its header (0 x 0 when the file is not a PNG).
SizePx png_size(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A PNG starts with an eight-byte signature, then the header chunk's length at 8 and type at 12,
  // so width is at 16 and height at 20; 24 bytes reach just past both.
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  // A missing file, or one under 24 bytes, leaves the stream failed and gives 0 x 0 too, which no
  // expected size equals.
  if (!in || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
  auto be32 = [&](int at) {
    // Four bytes, most significant first: 00 00 01 00 is 1 << 8 = 256.
    return static_cast<std::uint32_t>(header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]);
  };
  return {be32(16), be32(20)};
}

// A file that can't be opened reads as empty text, so the searches made in it fail as text not
// found and nothing throws.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's identity is written once in its configuration, and again where the system
// and the build read it: the build's version, the interface's package, the desktop entry and
// the icons the bundle lists. Any of them drifting apart shows here.
TEST(AppConfiguration, AgreesWithEveryFileThatCarriesTheSameFacts) {
  auto config = make_app_configuration();
  auto package = make_package_info();
  ASSERT_TRUE(config.has_value() && package.has_value());
  EXPECT_EQ(config->product_name, "Tarvokseal Portable Vault");
  EXPECT_EQ(config->identifier, "com.tarvokseal.vault");
  EXPECT_EQ(config->version, VAULT_PROJECT_VERSION);
  EXPECT_EQ(package->name, config->product_name);
  const SemanticVersion& v = package->version;
  // Built from the three numbers alone, so a configured version with a pre-release or build suffix
  // would not match here.
  EXPECT_EQ(std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch), config->version);
  EXPECT_EQ(package->description, config->product_name + " \xE2\x80\x94 Local-only encrypted password manager");
  EXPECT_EQ(config->content_security_policy, content_security_policy());

  const std::filesystem::path source(VAULT_SOURCE_DIR);
  // This looks for the text, not the JSON member, so the package file has to keep one space after
  // the colon.
  EXPECT_NE(read_text(source / "ui/package.json").find("\"version\": \"" + config->version + "\""), std::string::npos);
  const std::string desktop = read_text(source / "packaging" / (config->identifier + ".desktop"));
  // The last element is spelled as std::string so that the braced list has one element type.
  // Newlines on both sides of the search make it match whole lines: Name= is not found inside a
  // longer key such as GenericName=, nor is a value with more text after it.
  for (const std::string& line : {"Name=" + config->product_name, "Icon=" + config->identifier,
                                  "StartupWMClass=" + config->identifier, std::string("Exec=tarvokseal-vault")}) {
    EXPECT_NE(desktop.find("\n" + line + "\n"), std::string::npos) << line;
  }
  for (const std::string& icon : config->bundle_icons) {
    EXPECT_TRUE(std::filesystem::is_regular_file(source / icon)) << icon;
  }
  EXPECT_EQ(png_size(source / "icons/32x32.png"), (SizePx{32, 32}));
  EXPECT_EQ(png_size(source / "icons/128x128.png"), (SizePx{128, 128}));
  // The double-density file is named for 128 but holds 256 pixels a side.
  EXPECT_EQ(png_size(source / "icons/128x128@2x.png"), (SizePx{256, 256}));

  // One window, titled with the product, that opens at a size it may be shrunk from.
  ASSERT_EQ(config->windows.size(), 1u);
  const WindowSettings& w = config->windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, config->product_name);
  EXPECT_EQ(w.inner_size, (SizePx{1040, 680}));
  EXPECT_EQ(w.min_inner_size, (SizePx{720, 480}));
  EXPECT_TRUE(w.resizable && w.inner_size.width >= w.min_inner_size.width &&
              w.inner_size.height >= w.min_inner_size.height);
  EXPECT_FALSE(w.developer_tools || w.browser_extensions_enabled || w.drag_drop_enabled);
}

TEST(HttpAddress, ParsesHostPortAndPathAndRefusesTheRest) {
  EXPECT_EQ(parse_http_address("http://localhost:1420/").value(), (HttpAddress{"http", "localhost", 1420, "/"}));
  // Port and path are left out here: http gives 80 and the path becomes a single slash.
  EXPECT_EQ(parse_http_address("http://127.0.0.1").value(), (HttpAddress{"http", "127.0.0.1", 80, "/"}));
  EXPECT_EQ(parse_http_address("https://a.b:8443/x/y").value(), (HttpAddress{"https", "a.b", 8443, "/x/y"}));
  // An empty port, 0, 65536 (one more than 16 bits hold) and 12a are refused. So are an empty
  // host, a space or a user part before it, and a scheme that is missing or is ftp.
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

// In PreAndBuild the first hyphen opens the pre-release part and the plus sign the build part, so
// the hyphen in build-7 is ordinary text. Overflow has twenty nines, more than 64 bits can hold,
// and has to be refused rather than wrapped.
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
    vault::test::CaseName{});

TEST(PagePermissions, GrantEventSubscriptionsToTheEmbeddedMainPageOnly) {
  const PagePermissions permissions = make_page_permissions();
  // The third argument tells whether the page came from the embedded asset set. Window label,
  // origin and operation must all fit; the refusals below change one of them at a time.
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
  // The same data pointer means that the context refers to the embedded files where they are and
  // has made no copy of them.
  EXPECT_EQ(context->assets.files.data(), assets.files.data());
  EXPECT_EQ(context->assets.files.size(), assets.files.size());
  EXPECT_EQ(context->config.identifier, "com.tarvokseal.vault");
  EXPECT_EQ(context->package.version, (SemanticVersion{1, 0, 0, "", ""}));
  ASSERT_EQ(context->permissions.grants.size(), 1u);
  EXPECT_EQ(context->permissions.grants[0].window_label, "main");
  ASSERT_TRUE(context->default_window_icon.has_value());
  EXPECT_EQ(context->default_window_icon->width, 32u);
  EXPECT_EQ(context->default_window_icon->height, 32u);
  // Four bytes a pixel: 32 * 32 * 4 = 4096.
  EXPECT_EQ(context->default_window_icon->rgba.size(), 32u * 32u * 4u);
}

TEST(AppContext, AMalformedIconLeavesTheWindowWithoutOneAndStartUpGoesOn) {
  // A copy, so that changing the icon leaves the embedded set as it is for other tests.
  AssetSet assets = embedded_asset_set();
  assets.window_icon.height = 31;  // pixels no longer match the size
  auto context = build_app_context(assets);
  ASSERT_TRUE(context.has_value());
  EXPECT_FALSE(context->default_window_icon.has_value());
  // An empty icon is treated like a malformed one: the context is still built, only without it.
  assets.window_icon = {};
  context = build_app_context(assets);
  ASSERT_TRUE(context.has_value());
  EXPECT_FALSE(context->default_window_icon.has_value());
}

}  // namespace
}  // namespace vault::config
