// error_json.hpp — a failure reply's JSON as the back end writes it, from the code's wire name,
// so tests pin the names themselves rather than the enum behind them.
#pragma once

#include <string>
#include <string_view>

#include "core/json.hpp"

namespace vault::test {

inline std::string error_json(std::string_view code, std::string_view message) {
  core::JsonWriter writer;
  writer.start_object();
  writer.member("code", code);
  writer.member("message", message);
  writer.end_object();
  return std::string(writer.view());
}

}  // namespace vault::test
