/*
 * Picks the folder for per-user application data. An absolute $XDG_DATA_HOME becomes the base;
 * otherwise home_dir supplies the home folder and .local/share is added. The identifier is then
 * joined on as the last component, and the file system is never asked whether the result exists.
 */
#include "platform/app_data_dir.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vault::platform {
namespace {

constexpr const char* DATA_DIR_FAILURE = "Failed to get app data directory";

// $HOME, else the password database's home folder.
std::filesystem::path home_dir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  // sysconf answers -1 when the system states no limit, hence the fixed size.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing user entry also returns 0, but leaves found null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    // pw_dir points into buffer, so the path must be built before returning.
    return found->pw_dir;
  }
  return {};
}

}  // namespace

core::Result<std::filesystem::path> app_data_dir(std::string_view identifier) {
  // The identifier must be exactly one path component, so it cannot climb out of or nest below the
  // base.
  if (identifier.empty() || identifier == "." || identifier == ".." ||
      identifier.find('/') != std::string_view::npos || identifier.find('\0') != std::string_view::npos) {
    return core::fail(core::ErrorCode::Io, DATA_DIR_FAILURE);
  }
  // A relative $XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
  std::filesystem::path base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    const auto home = home_dir();
    if (home.empty()) return core::fail(core::ErrorCode::Io, DATA_DIR_FAILURE);
    base = home / ".local" / "share";
  }
  // Normalising is purely textual: base "/data/./x/" with "vault" gives "/data/x/vault".
  return (base / std::string(identifier)).lexically_normal();
}

}  // namespace vault::platform
