/*
 * Parses the version constant strictly and puts it with the other package constants into one
 * value. The parser cuts the optional parts off the end first, build and then pre-release, so that
 * only the three numbers remain to be split at their dots. A version that does not parse makes the
 * whole package information fail.
 */
#include "config/package_info.hpp"

#include <charconv>

#include "config/app_configuration.hpp"

namespace vault::config {
namespace {

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Dot-separated non-empty identifiers of [0-9A-Za-z-].
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    const auto part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    if (dot == std::string_view::npos) return true;
    // After a trailing dot, as in "rc.", start equals the text's size; the next part is then empty
    // and the text is refused.
    start = dot + 1;
  }
}

bool parse_number(std::string_view text, std::uint64_t& out) {
  // A lone "0" passes, "01" does not.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // A number too large for 64 bits sets ec, and a stray character leaves end short of the text's
  // end; both are refused.
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

core::Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto bad = [&] { return core::fail(core::ErrorCode::Invalid, "Invalid semantic version: " + std::string(text)); };
  SemanticVersion version;
  std::string_view core_part = text;
  // The build part must go first because it may itself hold a hyphen: in "1.0.0+a-b" the search
  // for '-' would otherwise find a pre-release "b". A '+' with nothing after it is refused.
  if (const auto plus = core_part.find('+'); plus != std::string_view::npos) {
    version.build = std::string(core_part.substr(plus + 1));
    if (!valid_identifiers(version.build)) return bad();
    core_part = core_part.substr(0, plus);
  }
  // Only the first hyphen separates, so "1.0.0-rc-1" has the pre-release "rc-1".
  if (const auto dash = core_part.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core_part.substr(dash + 1));
    if (!valid_identifiers(version.pre_release)) return bad();
    core_part = core_part.substr(0, dash);
  }
  // Exactly two dots are required. For "1.20.3" they are at 1 and 4, so the middle number starts
  // at 2 and is 4 - 1 - 1 = 2 characters long. With no first dot, second becomes npos too, and the
  // check below refuses both cases.
  const auto first = core_part.find('.');
  const auto second = first == std::string_view::npos ? first : core_part.find('.', first + 1);
  if (second == std::string_view::npos || core_part.find('.', second + 1) != std::string_view::npos) return bad();
  if (!parse_number(core_part.substr(0, first), version.major) ||
      !parse_number(core_part.substr(first + 1, second - first - 1), version.minor) ||
      !parse_number(core_part.substr(second + 1), version.patch)) {
    return bad();
  }
  return version;
}

core::Result<PackageInfo> make_package_info() {
  auto version = parse_semantic_version(VERSION_TEXT);
  if (!version) return tl::unexpected(version.error());
  PackageInfo info;
  info.name = std::string(PRODUCT_NAME);
  info.version = std::move(*version);
  info.authors = {std::string(PACKAGE_AUTHOR)};
  info.description = std::string(PRODUCT_NAME) + " \u2014 " + std::string(PACKAGE_SUMMARY);
  info.package_name = std::string(PACKAGE_NAME);
  return info;
}

}  // namespace vault::config
