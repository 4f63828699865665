#include "core/unicode.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdint>

namespace vault::core {
namespace {

TEST(Unicode, TrimsWhiteSpacePropertyOnly) {
  EXPECT_EQ(trim_whitespace(" \t\n\u00A0\u3000title\u2029 "), "title");
  EXPECT_EQ(trim_whitespace("\u200Btitle"), "\u200Btitle");  // zero-width space is not White_Space
  EXPECT_EQ(trim_whitespace("   "), "");
  EXPECT_EQ(trim_whitespace("a b"), "a b");
}

// ASCII is answered without ICU: every one of its characters as ICU's White_Space says.
TEST(Unicode, AsciiWhiteSpaceIsTheUnicodeProperty) {
  for (char32_t c = 0; c < 0x80; ++c) {
    EXPECT_EQ(is_white_space(c), static_cast<bool>(u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE)))
        << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(Unicode, CountsScalarValuesNotBytes) {
  EXPECT_EQ(char_count(""), 0u);
  EXPECT_EQ(char_count("abc"), 3u);
  EXPECT_EQ(char_count("é中\xF0\x9F\x94\x91"), 3u);
}

TEST(Unicode, FullCaseMappings) {
  EXPECT_EQ(unicode_uppercase("straße"), "STRASSE");
  EXPECT_EQ(unicode_lowercase("ÀÉÎ İ"), "àéî i̇");
  EXPECT_EQ(unicode_lowercase("ABC"), "abc");
}

TEST(Unicode, Utf8Validity) {
  EXPECT_TRUE(is_valid_utf8("é中"));
  EXPECT_FALSE(is_valid_utf8("\xC3\x28"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a lone surrogate
}

}  // namespace
}  // namespace vault::core
