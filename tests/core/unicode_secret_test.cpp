#include "core/unicode.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vault::core {
namespace {

// The wiping variants map exactly like the plain ones, also where the text grows or holds
// bytes that are not UTF-8.
TEST(UnicodeSecret, MapsLikeThePlainMappings) {
  const std::string long_text(300, 'A');
  for (const std::string& text : {std::string(""), std::string("ABC"), std::string("straße"),
                                 std::string("ÀÉÎ İ"), std::string("ŉŉŉŉŉŉŉŉŉŉŉŉ"), std::string("a\xFF" "B"), long_text}) {
    EXPECT_EQ(unicode_lowercase_secret(text).view(), unicode_lowercase(text)) << text;
    EXPECT_EQ(unicode_uppercase_secret(text).view(), unicode_uppercase(text)) << text;
  }
  EXPECT_EQ(unicode_uppercase_secret("ŉŉŉŉŉŉŉŉŉŉŉŉ").view(), "ʼNʼNʼNʼNʼNʼNʼNʼNʼNʼNʼNʼN");
}

}  // namespace
}  // namespace vault::core
