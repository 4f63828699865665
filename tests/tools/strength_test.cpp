/*
 * Checks the password rating through one table: each row gives a password, its score and the
 * complete list of reasons shown to the user. The reason texts are repeated here as constants, so
 * a change of wording in the rating must be made here as well.
 */
#include "tools/strength.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/case_name.hpp"

namespace vault::tools {
namespace {

constexpr const char* EMPTY = "Password is empty";
// Length is counted in characters, not bytes: four accented letters take 8 bytes in UTF-8 and
// still count as critically short.
constexpr const char* CRITICAL = "Critically short (less than 8 characters)";
constexpr const char* SHORT = "Short (less than 12 characters)";
constexpr const char* LIMITED = "Limited character variety (missing uppercase, digits, or symbols)";
// Stands in place of LIMITED, not beside it, when there is one class.
constexpr const char* SINGLE = "Only contains a single character class";
// Needs four equal characters in a row. "aaaA" is a run of three because case matters here, unlike
// in the common-word search.
constexpr const char* REPEATED = "Contains repeated identical characters";
std::string common(const char* word) { return std::string("Contains common sequence '") + word + "'"; }

struct StrengthCase {
  const char* name;
  std::string password;
  // With three classes and no reason beyond length, 9, 10, 14 and 16 characters score 1, 2, 3 and
  // 4.
  int score;
  std::vector<std::string> reasons;
};

class PasswordStrengthRules : public ::testing::TestWithParam<StrengthCase> {};

TEST_P(PasswordStrengthRules, RatesAndExplains) {
  const auto& c = GetParam();
  const PasswordStrength strength = password_strength(c.password);
  EXPECT_EQ(int(strength.score), c.score);
  // Compares whole vectors, so order counts: length, variety, common word, repetition.
  EXPECT_EQ(strength.reasons, c.reasons);
}

// One reason still leaves 16 characters at 4, but a second drops the score to 1. A single common
// word is reported even if several match: "12345678" yields "123456".
INSTANTIATE_TEST_SUITE_P(
    Strength, PasswordStrengthRules,
    ::testing::Values(
        StrengthCase{"Empty", "", 0, {EMPTY}},
        StrengthCase{"SevenCharactersAllClasses", "aB3$xY9", 0, {CRITICAL}},
        StrengthCase{"CapitalisedCommonWord", "Password", 0, {SHORT, LIMITED, common("password")}},
        StrengthCase{"UpperCaseCommonWordIsExactlyPassword", "PASSWORD", 0, {SHORT, SINGLE, common("password")}},
        StrengthCase{"ShorterWordReportedFirst", "Xy!12345678", 1, {SHORT, common("123456")}},
        StrengthCase{"WordFoundInAnyCase", "Zq9!QWERTYzq9!xx", 4, {common("qwerty")}},
        StrengthCase{"LaterWordInList", "Zq9!chaRLIEzq9!x", 4, {common("charlie")}},
        StrengthCase{"TenCharactersThreeClasses", "Ab3xQ7rTz9", 2, {SHORT}},
        StrengthCase{"TenCharactersWithCommonWord", "Ab3admin9Q", 1, {SHORT, common("admin")}},
        StrengthCase{"NineCharactersThreeClasses", "Ab3xQ7rTz", 1, {SHORT}},
        StrengthCase{"TwelveCharactersThreeClasses", "Ab3xQ7rTz9Kp", 2, {}},
        StrengthCase{"FourteenCharacters", "Ab3xQ7rTz9KpLm", 3, {}},
        StrengthCase{"FifteenCharacters", "Ab3xQ7rTz9KpLmN", 3, {}},
        StrengthCase{"SixteenCharacters", "Ab3xQ7rTz9KpLmNo", 4, {}},
        StrengthCase{"SixteenCharactersTwoClasses", "abcdefghijklmnoP", 1, {LIMITED}},
        StrengthCase{"TwentyLowerCaseLetters", "abcdefghijklmnopqrst", 1, {SINGLE}},
        StrengthCase{"SixteenWithOneReasonStillFour", "Xy7!dragonXy7!ab", 4, {common("dragon")}},
        StrengthCase{"SixteenWithTwoReasonsDropsToOne", "Xy7!dragonXy7!aaaa", 1, {common("dragon"), REPEATED}},
        StrengthCase{"MixedCaseRunIsThree", "Ab3!xyzqrsaaaA", 3, {}},
        StrengthCase{"RunOfFourAnywhere", "Ab3!xyzq1111rs", 3, {REPEATED}},
        StrengthCase{"RunOfFourNonAscii", "Ab3!xyzqrs\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, {REPEATED}},
        StrengthCase{"AccentedLettersAreOtherClass", "abcd\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB", 1, {SHORT, LIMITED}},
        StrengthCase{"CharactersNotBytesCounted", "\xC3\xA9\xC3\xA9\xC3\xA8\xC3\xA8", 0, {CRITICAL, SINGLE}},
        StrengthCase{"SingleCharacter", "a", 0, {CRITICAL, SINGLE}},
        StrengthCase{"FullLowerCaseMappingFindsWord", "\xC4\xB0" "ADMIN9xyzQ", 1, {SHORT, common("admin")}},
        StrengthCase{"EveryRuleAtOnce", "1111111", 0, {CRITICAL, SINGLE, REPEATED}}),
    vault::test::CaseName{});

}  // namespace
}  // namespace vault::tools
