// package_info.hpp — the program's package information with its version parsed as a semantic
// version. Plain values; any thread. Reads nothing from disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.hpp"

namespace vault::config {

inline constexpr std::string_view PACKAGE_AUTHOR = "Tarvokseal Team";
// The description is "<product name> — <this>".
inline constexpr std::string_view PACKAGE_SUMMARY = "Local-only encrypted password manager";
inline constexpr std::string_view PACKAGE_NAME = "tarvokseal_vault";

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // after '-', empty when none
  std::string build;        // after '+', empty when none
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// MAJOR.MINOR.PATCH[-pre][+build], numbers without leading zeros; anything else is Invalid.
[[nodiscard]] core::Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::vector<std::string> authors;
  std::string description;
  std::string package_name;
};

[[nodiscard]] core::Result<PackageInfo> make_package_info();

}  // namespace vault::config
