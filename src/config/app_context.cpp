/*
 * Gathers the configuration, package information, permissions, assets and icon into one value. A
 * failure of either of the first two is passed on and no context results, while a bad icon only
 * leaves its field empty.
 */
#include "config/app_context.hpp"

#include <cstdio>

namespace vault::config {
namespace {

std::optional<RgbaImage> window_icon(const EmbeddedIcon& icon) {
  // Widening the first factor makes the product 64-bit; in 32 bits, 65536 × 65536 would wrap to 0.
  const std::uint64_t expected = std::uint64_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected) {
    std::fprintf(stderr, "warning: the program's icon is missing or malformed; the window has no icon\n");
    return std::nullopt;
  }
  return RgbaImage{icon.width, icon.height, {icon.rgba.begin(), icon.rgba.end()}};
}

}  // namespace

core::Result<AppContext> build_app_context(const AssetSet& assets) {
  auto config = make_app_configuration();
  if (!config) return tl::unexpected(config.error());
  auto package = make_package_info();
  if (!package) return tl::unexpected(package.error());
  AppContext context;
  context.config = std::move(*config);
  context.default_window_icon = window_icon(assets.window_icon);
  context.package = std::move(*package);
  context.permissions = make_page_permissions();
  // This copies spans, not bytes, so the asset data must outlive the context; the icon's pixels
  // above are a real copy.
  context.assets = assets;
  return context;
}

}  // namespace vault::config
