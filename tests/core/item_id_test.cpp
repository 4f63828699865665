/*
 * Pins how item ids are read and written: several spellings parse to one value, the formatter
 * gives a single lower-case hyphenated form, and new ids are distinct version 4 values. A parsed
 * id is judged by its formatted text, so the first test leans on both directions.
 */
#include "core/item_id.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vault::core {
namespace {

constexpr const char* CANONICAL = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(ItemId, EveryStandardFormParsesToTheSameValue) {
  const char* forms[] = {
      "67e55044-10b1-426f-9247-bb680e5fe0c8",
      "67E55044-10B1-426F-9247-BB680E5FE0C8",
      "67e5504410b1426f9247bb680e5fe0c8",
      "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
      "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
      "URN:UUID:67E55044-10B1-426F-9247-BB680E5FE0C8",
  };
  for (const char* form : forms) {
    auto id = parse_item_id(form);
    ASSERT_TRUE(id) << form;
    EXPECT_EQ(format_item_id(*id), CANONICAL) << form;
  }
}

TEST(ItemId, MalformedTextIsInvalidUuid) {
  // Most entries are one slip from an accepted form: a digit short, a space at either end,
  // misplaced hyphens, a letter outside hex, an unclosed brace, or the urn prefix before the
  // unhyphenated form.
  const char* bad[] = {"",
                       "67e55044-10b1-426f-9247-bb680e5fe0c",
                       "67e55044-10b1-426f-9247-bb680e5fe0c8 ",
                       " 67e55044-10b1-426f-9247-bb680e5fe0c8",
                       "67e5504410b1-426f-9247-bb680e5fe0c8-",
                       "g7e55044-10b1-426f-9247-bb680e5fe0c8",
                       "{67e55044-10b1-426f-9247-bb680e5fe0c8",
                       "(67e55044-10b1-426f-9247-bb680e5fe0c8)",
                       "urn:uuid:67e5504410b1426f9247bb680e5fe0c8",
                       "67e55044_10b1_426f_9247_bb680e5fe0c8"};
  for (const char* text : bad) {
    auto id = parse_item_id(text);
    ASSERT_FALSE(id) << text;
    EXPECT_EQ(id.error(), (AppError{ErrorCode::Invalid, "Invalid UUID."}));
  }
}

TEST(ItemId, NewIdsAreVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string text = format_item_id(new_item_id());
    // Index 14 starts the third group and is the version digit. Index 19 starts the fourth, whose
    // top two bits are 10, leaving 8, 9, a or b.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace vault::core
