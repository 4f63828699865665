// asset_set.hpp — the interface files the program carries inside itself, each stored Brotli-
// compressed under its exact path ("/index.html", "/assets/…"), with the script hashes the
// policy needs; and serving one of them. Read-only constant data; any thread. Does not know
// URLs or schemes: the shell maps a request to a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.hpp"

namespace vault::config {

inline constexpr std::string_view CONTENT_TYPE_HTML = "text/html";
inline constexpr std::string_view CONTENT_TYPE_SCRIPT = "text/javascript";
inline constexpr std::string_view CONTENT_TYPE_CSS = "text/css";
inline constexpr std::string_view CONTENT_TYPE_JPEG = "image/jpeg";

struct EmbeddedAsset {
  std::string_view path;          // the key: absolute, begins with "/"
  std::string_view content_type;  // one of CONTENT_TYPE_*
  std::span<const std::uint8_t> compressed;
  std::size_t size;                                  // bytes once decompressed
  std::span<const std::string_view> script_hashes;  // inline scripts of this HTML page
};

// Pixels of the program's own icon, the default window icon: row-major RGBA, 8 bits each.
struct EmbeddedIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

struct AssetSet {
  std::span<const EmbeddedAsset> files;
  // 'sha256-…' of each script module, byte for byte; they hold for every HTML page.
  std::span<const std::string_view> every_page_script_hashes;
  EmbeddedIcon window_icon;
};

struct ServedFile {
  std::vector<std::uint8_t> bytes;
  std::string_view content_type;
  // Set for HTML pages: the policy with every-page and this page's script hashes.
  std::optional<std::string> content_security_policy;
};

// The file stored under exactly `path`, or null.
[[nodiscard]] const EmbeddedAsset* find_asset(const AssetSet& assets, std::string_view path) noexcept;

// Decompresses the file and gives it with its content type (and its policy, for a page).
// Corrupt when the stored bytes do not decompress to exactly the recorded size.
[[nodiscard]] core::Result<ServedFile> serve_asset(const AssetSet& assets, const EmbeddedAsset& asset);

// Looks `path` up and serves it; Invalid "Not found: <path>" when the set has no such file.
[[nodiscard]] core::Result<ServedFile> serve_asset(const AssetSet& assets, std::string_view path);

// The policy an HTML page is answered with: script-src gets the every-page hashes, then the page's.
[[nodiscard]] std::string page_content_security_policy(const AssetSet& assets, const EmbeddedAsset& page);

}  // namespace vault::config
