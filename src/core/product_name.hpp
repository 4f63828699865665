// product_name.hpp — the program's name as the user meets it: the window's title, the package
// information and the "app" every backup's manifest records. A constant; any thread.
#pragma once

#include <string_view>

namespace vault::core {

inline constexpr std::string_view PRODUCT_NAME = "Tarvokseal Portable Vault";

}  // namespace vault::core
