// case_name.hpp — the one name generator for table-driven tests: a case is named after its
// `name` member, so CTest, --rerun-failed and the logs see the same name on every build.
// Tables whose cases carry no name fall back to their position: the same on every build, but
// a row inserted before a case renames it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace vault::test {

struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    if constexpr (requires { info.param.name; }) {
      // GoogleTest takes letters, digits and underscores only.
      std::string name(info.param.name);
      for (char& c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
      }
      return name;
    } else {
      return std::to_string(info.index);
    }
  }
};

}  // namespace vault::test
