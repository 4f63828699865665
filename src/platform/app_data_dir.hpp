// app_data_dir.hpp — the per-user application-data folder that holds the vault, and its
// parent (where the legacy folders are siblings). On Linux: $XDG_DATA_HOME, else
// ~/.local/share, joined with the identifier.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/app_error.hpp"

namespace vault::platform {

// The folder itself; not created here.
[[nodiscard]] core::Result<std::filesystem::path> app_data_dir(std::string_view identifier);

}  // namespace vault::platform
