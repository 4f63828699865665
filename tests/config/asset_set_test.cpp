// The embedded asset set against the interface build it was made from.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "config/asset_set.hpp"
#include "config/content_security_policy.hpp"
#include "config/embedded_assets.hpp"

namespace vault::config {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Keys take the same form as an asset's path: a slash, then the path below the root with forward
// slashes, so assets/a.js is filed as /assets/a.js and the tests can look up asset.path here
// directly. Files are read in binary because the comparison is byte for byte.
std::map<std::string, Bytes> read_dist() {
  std::map<std::string, Bytes> files;
  const fs::path root = VAULT_UI_DIST;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files["/" + entry.path().lexically_relative(root).generic_string()] =
        Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// Builds the source expression that a content security policy uses for a script: SHA-256 of the
// exact bytes, in base64, inside single quotes. It is worked out here from the served bytes, so it
// does not lean on the stored hashes.
std::string csp_hash(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  // The 32 digest bytes encode to 44 characters and EVP_EncodeBlock adds a terminating zero, so 45
  // of the 64 bytes are written. The returned length leaves the zero out.
  unsigned char base64[64] = {};
  const int length = EVP_EncodeBlock(base64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), static_cast<std::size_t>(length)) + "'";
}

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The characters between the first bare <script> and its </script>.
std::string inline_script_of(const std::string& page) {
  // The closing bracket is part of the search text, so a tag with attributes, such as the
  // module's, is not taken for the inline script.
  const auto open = page.find("<script>");
  if (open == std::string::npos) return {};
  const auto begin = open + std::string_view("<script>").size();
  return page.substr(begin, page.find("</script>", begin) - begin);
}

// Returns the first file of this type, so the callers depend on the build holding a single script,
// sheet and image.
const EmbeddedAsset& asset_of_type(std::string_view content_type) {
  const auto& files = embedded_asset_set().files;
  const auto it = std::ranges::find(files, content_type, &EmbeddedAsset::content_type);
  EXPECT_NE(it, files.end()) << content_type;
  return *it;
}

Bytes served(std::string_view path) {
  auto file = serve_asset(embedded_asset_set(), path);
  EXPECT_TRUE(file.has_value()) << path;
  // A missing file is already recorded as a failure at this point; giving back no bytes lets the
  // calling test go on to its own checks.
  return file ? file->bytes : Bytes{};
}

TEST(EmbeddedAssets, HoldExactlyThePageTheModuleTheSheetAndTheImageOfTheBuild) {
  const auto dist = read_dist();
  std::vector<std::string> keys;
  for (const auto& asset : embedded_asset_set().files) keys.emplace_back(asset.path);
  // The map behind built is walked in key order, so only the embedded keys need sorting before the
  // two lists are compared.
  std::ranges::sort(keys);
  std::vector<std::string> built;
  for (const auto& [key, bytes] : dist) built.push_back(key);
  EXPECT_EQ(keys, built);
  ASSERT_EQ(keys.size(), 4u);

  // A name, a hyphen, eight characters of letters, digits, underscore or hyphen, then the
  // extension: /assets/index-Ab3_x-9Z.js matches. The entry page is exempt below because its path
  // is fixed.
  const std::regex tagged(R"(/assets/[A-Za-z0-9_.]+-[A-Za-z0-9_-]{8}\.(js|css|jpg))");
  std::map<std::string_view, std::string_view> type_by_extension = {
      {".js", CONTENT_TYPE_SCRIPT}, {".css", CONTENT_TYPE_CSS}, {".jpg", CONTENT_TYPE_JPEG}, {".html", CONTENT_TYPE_HTML}};
  for (const auto& asset : embedded_asset_set().files) {
    SCOPED_TRACE(std::string(asset.path));
    const std::string path(asset.path);
    if (path != "/index.html") {
      EXPECT_TRUE(std::regex_match(path, tagged));
    }
    // at throws on an extension outside the table, so a file of another type fails the test
    // instead of being passed over.
    EXPECT_EQ(asset.content_type, type_by_extension.at(fs::path(path).extension().string()));
  }
}

TEST(EmbeddedAssets, EachServesWholeAndUnchanged) {
  const auto dist = read_dist();
  for (const auto& asset : embedded_asset_set().files) {
    SCOPED_TRACE(std::string(asset.path));
    auto file = serve_asset(embedded_asset_set(), asset.path);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->bytes, dist.at(std::string(asset.path)));
    EXPECT_EQ(file->bytes.size(), asset.size);
    EXPECT_EQ(file->content_type, asset.content_type);
    // Stored compressed: the image too, though it gains nothing.
    EXPECT_NE(asset.compressed.size(), asset.size);
  }
}

TEST(EmbeddedAssets, TheImageIsABaselineJfifJpegOf1376By768WithThreeComponents) {
  const Bytes jpeg = served(asset_of_type(CONTENT_TYPE_JPEG).path);
  ASSERT_GT(jpeg.size(), 20u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  // The start marker takes bytes 0 and 1, the first segment's marker and length bytes 2 to 5, so
  // its identifier is at 6. The count 5 is given because the identifier includes a zero byte,
  // which a plain literal would drop.
  EXPECT_EQ(std::string(jpeg.begin() + 6, jpeg.begin() + 11), std::string("JFIF\0", 5));
  // Walk the segments to the start of frame: SOF0 is the baseline frame.
  std::size_t at = 2;
  // Frame markers lie in 0xC0 to 0xCF, but 0xC4, 0xC8 and 0xCC in that range mean other things and
  // are stepped over. Testing at + 9 keeps the reads of the frame header below, up to its
  // component count, inside the file.
  while (at + 9 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] >= 0xC0 && jpeg[at + 1] <= 0xCF &&
                                   jpeg[at + 1] != 0xC4 && jpeg[at + 1] != 0xC8 && jpeg[at + 1] != 0xCC)) {
    // A segment's length is big-endian and counts its own two bytes but not the marker's two. A
    // first segment with length bytes 00 10 moves at from 2 to 2 + 2 + 16 = 20.
    at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
  }
  ASSERT_LT(at + 9, jpeg.size());
  EXPECT_EQ(jpeg[at + 1], 0xC0);
  // After the marker, the length and a precision byte come height and then width, both big-endian:
  // 03 00 is 768 and 05 60 is 5 * 256 + 96 = 1376.
  EXPECT_EQ(std::size_t{jpeg[at + 5]} << 8 | jpeg[at + 6], 768u);
  EXPECT_EQ(std::size_t{jpeg[at + 7]} << 8 | jpeg[at + 8], 1376u);
  EXPECT_EQ(jpeg[at + 9], 3);
}

TEST(EmbeddedAssets, ScriptHashesMatchTheServedScripts) {
  const AssetSet& assets = embedded_asset_set();
  const Bytes module = served(asset_of_type(CONTENT_TYPE_SCRIPT).path);
  ASSERT_EQ(assets.every_page_script_hashes.size(), 1u);
  EXPECT_EQ(assets.every_page_script_hashes[0], csp_hash(text_of(module)));
  // Eight characters of opening quote and prefix, 44 of base64 and the closing quote make 53.
  EXPECT_EQ(assets.every_page_script_hashes[0].size(), 53u);

  const std::string script = inline_script_of(text_of(served("/index.html")));
  ASSERT_FALSE(script.empty());
  const EmbeddedAsset& index = *find_asset(assets, "/index.html");
  ASSERT_EQ(index.script_hashes.size(), 1u);
  EXPECT_EQ(index.script_hashes[0], csp_hash(script));
  EXPECT_EQ(index.script_hashes[0].size(), 53u);

  // The interface build keeps the theme script byte for byte.
  std::ifstream source(VAULT_UI_ENTRY_PAGE, std::ios::binary);
  const std::string source_page((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  EXPECT_EQ(script, inline_script_of(source_page));
  for (const auto& asset : assets.files) {
    if (asset.path != "/index.html") {
      EXPECT_TRUE(asset.script_hashes.empty()) << asset.path;
    }
  }
}

TEST(EmbeddedAssets, EntryPageLinksTheModuleBeforeTheSheetAndHoldsOnlyTheMountPoint) {
  const std::string page = text_of(served("/index.html"));
  const std::string module = "<script type=\"module\" crossorigin src=\"" +
                             std::string(asset_of_type(CONTENT_TYPE_SCRIPT).path) + "\"></script>";
  const std::string sheet =
      "<link rel=\"stylesheet\" crossorigin href=\"" + std::string(asset_of_type(CONTENT_TYPE_CSS).path) + "\">";
  const auto inline_script = page.find("<script>");
  const auto module_at = page.find(module);
  const auto sheet_at = page.find(sheet);
  ASSERT_NE(module_at, std::string::npos);
  ASSERT_NE(sheet_at, std::string::npos);
  EXPECT_LT(inline_script, module_at);
  EXPECT_LT(module_at, sheet_at);
  EXPECT_LT(sheet_at, page.find("</head>"));
  // rfind from position 0 can match only at the very start, so this is a starts-with test.
  EXPECT_EQ(page.rfind("<!doctype html>\n<html lang=\"en\">", 0), 0u);
  EXPECT_NE(page.find("<title>Tarvokseal Portable Vault</title>"), std::string::npos);

  const auto body = page.find("<body>");
  const auto body_end = page.find("</body>");
  ASSERT_NE(body, std::string::npos);
  std::string inside = page.substr(body + 6, body_end - body - 6);
  // Dropping spaces and newlines makes indentation irrelevant, but it also closes the gap inside
  // the tag, which is why div and id run together in the expected text.
  std::erase_if(inside, [](char c) { return c == ' ' || c == '\n'; });
  EXPECT_EQ(inside, "<divid=\"app\"></div>");
}

TEST(EmbeddedAssets, ThePageComesWithThePolicyAndBothHashesOtherFilesWithNone) {
  const AssetSet& assets = embedded_asset_set();
  const EmbeddedAsset& index = *find_asset(assets, "/index.html");
  auto page = serve_asset(assets, "/index.html");
  ASSERT_TRUE(page.has_value());
  // The module's hash comes before the page's own, both after 'self'. A browser does not care
  // about that order, but this exact comparison does.
  const std::string expected = "default-src 'none'; script-src 'self' " + std::string(assets.every_page_script_hashes[0]) +
                               " " + std::string(index.script_hashes[0]) +
                               "; style-src 'self' 'unsafe-inline'; font-src 'self'; img-src 'self' data:; "
                               "connect-src tarvokseal-ipc: tarvokseal-ipc://localhost; base-uri 'none'; "
                               "form-action 'none'; frame-ancestors 'none'";
  EXPECT_EQ(page->content_security_policy, expected);
  EXPECT_EQ(page_content_security_policy(assets, index), expected);
  for (const auto& asset : assets.files) {
    if (asset.content_type == CONTENT_TYPE_HTML) continue;
    auto file = serve_asset(assets, asset);
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->content_security_policy.has_value()) << asset.path;
  }
}

TEST(EmbeddedAssets, OnlyExactKeysAreFound) {
  const AssetSet& assets = embedded_asset_set();
  // Lookup does no normalising: a missing slash, other letter case, a query, a trailing slash, a
  // directory and a dot-dot path are all different keys.
  for (std::string_view path : {"index.html", "/", "", "/INDEX.html", "/index.html?x=1", "/assets/", "/../index.html",
                                "/index.html/", "/assets/missing-AAAAAAAA.js"}) {
    EXPECT_EQ(find_asset(assets, path), nullptr) << path;
  }
  EXPECT_EQ(serve_asset(assets, "/nope.js").error(), (core::AppError{core::ErrorCode::Invalid, "Not found: /nope.js"}));
}

// A stored file that does not decompress to exactly its recorded size is refused, not served short.
TEST(EmbeddedAssets, DamagedStoredBytesAreRefused) {
  const AssetSet& assets = embedded_asset_set();
  const EmbeddedAsset& real = *find_asset(assets, "/index.html");
  struct Case {
    const char* name;
    EmbeddedAsset asset;
  };
  // Each case keeps the real path, so the same message is expected of all four. The asset is
  // passed directly and need not be a member of the set.
  const Case cases[] = {
      {"truncated", {real.path, real.content_type, real.compressed.first(real.compressed.size() - 3), real.size, {}}},
      {"recorded size too small", {real.path, real.content_type, real.compressed, real.size - 1, {}}},
      {"recorded size too large", {real.path, real.content_type, real.compressed, real.size + 1, {}}},
      {"empty", {real.path, real.content_type, {}, real.size, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serve_asset(assets, c.asset).error(),
              (core::AppError{core::ErrorCode::Corrupt, "Embedded file is damaged: /index.html"}))
        << c.name;
  }
}

}  // namespace
}  // namespace vault::config
