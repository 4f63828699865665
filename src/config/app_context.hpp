// app_context.hpp — everything the desktop shell builds the program from: the configuration,
// the asset set, the default window icon, the package information and the page permissions.
// Built once at start-up (the shell runs it on a thread of its own), then only read.
// Does not open windows or serve files.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "config/app_configuration.hpp"
#include "config/asset_set.hpp"
#include "config/package_info.hpp"
#include "config/page_permissions.hpp"
#include "core/app_error.hpp"

namespace vault::config {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, row-major
};

struct AppContext {
  AppConfiguration config;
  AssetSet assets;
  std::optional<RgbaImage> default_window_icon;
  PackageInfo package;
  PagePermissions permissions;
};

// A failure here is a build fault (a constant that no longer parses): the shell ends the
// program with status 101. A missing or malformed window icon is only a warning on stderr.
[[nodiscard]] core::Result<AppContext> build_app_context(const AssetSet& assets);

}  // namespace vault::config
