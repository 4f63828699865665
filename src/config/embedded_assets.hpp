// embedded_assets.hpp — the asset set this program was built with: the interface's build
// output, compressed into a generated source at build time (library vault_config_assets,
// built only with the desktop program). Constant data; any thread.
#pragma once

#include "config/asset_set.hpp"

namespace vault::config {

[[nodiscard]] const AssetSet& embedded_asset_set() noexcept;

}  // namespace vault::config
