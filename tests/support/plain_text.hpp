// plain_text.hpp — secret texts copied into plain strings, so a test can compare them and print
// them on failure. Test data only: the secrets these hold are made up by the tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/secret_string.hpp"

namespace vault::test {

inline std::string plain_text(const core::SecretString& text) { return std::string(text.view()); }

inline std::optional<std::string> plain_text(const std::optional<core::SecretString>& text) {
  if (!text) return std::nullopt;
  return plain_text(*text);
}

inline std::vector<std::string> plain_text(const std::vector<core::SecretString>& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const auto& text : texts) out.push_back(plain_text(text));
  return out;
}

}  // namespace vault::test
