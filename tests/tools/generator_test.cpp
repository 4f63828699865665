/*
 * Exercises the password generator from its JSON options to the characters it returns, then the
 * random helpers on their own. Two parameterised suites fix which options are read or refused and
 * with what text. The password tests call generate and sort each character with class_of, so
 * composition, placement and frequency are judged from output alone. Those run on real randomness
 * and use wide statistical limits, while most of the uniform_index and shuffle_bytes tests replace
 * the source with a scripted queue, which makes the exact result and the number of draws
 * checkable.
 */
#include "tools/generator.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <variant>

#include "tools/random_choice.hpp"
#include "support/case_name.hpp"

namespace vault::tools {
namespace {

// ---- options reader --------------------------------------------------------------------

struct OptionsCase {
  const char* name;
  const char* json;
  // The alternative held here selects the branch of the test: a GeneratorConfig means the read
  // must succeed, a string means it must fail with exactly that text.
  std::variant<GeneratorConfig, std::string> outcome;  // the options, or the reader's reason
};

class GeneratorOptions : public ::testing::TestWithParam<OptionsCase> {};

// Parsing is asserted before reading, so each row has to be well-formed JSON and a refusal can
// only come from generator_config_from_json. That includes the row with a repeated key: the parser
// lets it through and the reader reports it.
TEST_P(GeneratorOptions, Reads) {
  const auto& c = GetParam();
  auto document = core::parse_json(c.json);
  ASSERT_TRUE(document) << document.error();
  auto read = generator_config_from_json(*document);
  if (const auto* expected = std::get_if<GeneratorConfig>(&c.outcome)) {
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->length, expected->length);
    EXPECT_EQ(read->upper, expected->upper);
    EXPECT_EQ(read->lower, expected->lower);
    EXPECT_EQ(read->digits, expected->digits);
    EXPECT_EQ(read->symbols, expected->symbols);
  } else {
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), std::get<std::string>(c.outcome));
  }
}

// The reader checks types and the 64-bit range but not the 8 to 64 limit: 18446744073709551615 is
// accepted here and refused later by generate_password_string. The kind of number decides the
// message. -8 is an integer out of range, while 8.0, 1e1 and 18446744073709551616 count as plain
// numbers, although the first two have whole values. Unknown keys are ignored and key order does
// not matter.
INSTANTIATE_TEST_SUITE_P(
    Generator, GeneratorOptions,
    ::testing::Values(
        OptionsCase{"AllKeys", R"({"length":20,"upper":true,"lower":false,"digits":true,"symbols":false})",
                    GeneratorConfig{20, true, false, true, false}},
        OptionsCase{"AnyOrderAndExtraKey",
                    R"({"symbols":true,"extra":[1,{}],"digits":false,"lower":true,"upper":false,"length":8})",
                    GeneratorConfig{8, false, true, false, true}},
        OptionsCase{"LargestLength", R"({"length":18446744073709551615,"upper":true,"lower":true,"digits":true,"symbols":true})",
                    GeneratorConfig{UINT64_MAX, true, true, true, true}},
        OptionsCase{"MissingSymbols", R"({"length":8,"upper":true,"lower":true,"digits":true})",
                    std::string("missing field `symbols`")},
        OptionsCase{"MissingLength", R"({"upper":true,"lower":true,"digits":true,"symbols":true})",
                    std::string("missing field `length`")},
        OptionsCase{"RepeatedKey", R"({"length":8,"length":9,"upper":true,"lower":true,"digits":true,"symbols":true})",
                    std::string("duplicate field `length`")},
        OptionsCase{"LengthWithDecimalPoint", R"({"length":8.0,"upper":true,"lower":true,"digits":true,"symbols":true})",
                    std::string("invalid type for `length`: a number, expected an integer")},
        OptionsCase{"LengthWithExponent", R"({"length":1e1,"upper":true,"lower":true,"digits":true,"symbols":true})",
                    std::string("invalid type for `length`: a number, expected an integer")},
        OptionsCase{"NegativeLength", R"({"length":-8,"upper":true,"lower":true,"digits":true,"symbols":true})",
                    std::string("invalid value for `length`: integer out of range 0 to 18446744073709551615")},
        OptionsCase{"LengthBeyond64Bits", R"({"length":18446744073709551616,"upper":true,"lower":true,"digits":true,"symbols":true})",
                    std::string("invalid type for `length`: a number, expected an integer")},
        OptionsCase{"LengthAsString", R"({"length":"8","upper":true,"lower":true,"digits":true,"symbols":true})",
                    std::string("invalid type for `length`: a string, expected an integer")},
        OptionsCase{"FlagAsNumber", R"({"length":8,"upper":1,"lower":true,"digits":true,"symbols":true})",
                    std::string("invalid type for `upper`: an integer, expected a boolean")},
        OptionsCase{"FlagAsNull", R"({"length":8,"upper":true,"lower":true,"digits":null,"symbols":true})",
                    std::string("invalid type for `digits`: null, expected a boolean")},
        OptionsCase{"NotAnObject", R"("options")", std::string("invalid type: a string, expected an object")}),
    vault::test::CaseName{});

// ---- refusals --------------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  GeneratorConfig config;
  const char* message;
};

class GeneratorRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(GeneratorRefusal, FailsWithMessage) {
  auto password = generate_password_string(GetParam().config);
  ASSERT_FALSE(password);
  // The extra parentheses keep the commas inside the braces from being taken as macro argument
  // separators. Both the code and the message have to match.
  EXPECT_EQ(password.error(), (core::AppError{core::ErrorCode::Invalid, GetParam().message}));
}

constexpr const char* LENGTH_MESSAGE = "Password length must be between 8 and 64 characters.";
constexpr const char* CLASS_MESSAGE = "At least one character class must be selected.";

// 7 and 65 sit just outside the accepted range of 8 to 64. The row with length 5 and no class
// breaks both rules and expects the length message, which fixes the order of the two checks.
// NoClass uses the valid length 8 so that only the class rule can fail.
INSTANTIATE_TEST_SUITE_P(Generator, GeneratorRefusal,
                         ::testing::Values(RefusalCase{"Seven", {7, true, true, true, true}, LENGTH_MESSAGE},
                                           RefusalCase{"SixtyFive", {65, true, true, true, true}, LENGTH_MESSAGE},
                                           RefusalCase{"Zero", {0, true, false, false, false}, LENGTH_MESSAGE},
                                           RefusalCase{"Huge", {UINT64_MAX, true, true, true, true}, LENGTH_MESSAGE},
                                           RefusalCase{"LengthCheckedBeforeClasses", {5, false, false, false, false},
                                                       LENGTH_MESSAGE},
                                           RefusalCase{"NoClass", {8, false, false, false, false}, CLASS_MESSAGE}),
                         vault::test::CaseName{});

// ---- passwords -------------------------------------------------------------------------

enum ClassIndex { UPPER = 0, LOWER = 1, DIGIT = 2, SYMBOL = 3, NONE = 4 };

// The result doubles as an array index in the tests below, so the enum values must stay 0 to 4 in
// this order. NONE is the fifth slot, for a character outside all four alphabets.
int class_of(char c) {
  if (UPPER_ALPHABET.find(c) != std::string_view::npos) return UPPER;
  if (LOWER_ALPHABET.find(c) != std::string_view::npos) return LOWER;
  if (DIGIT_ALPHABET.find(c) != std::string_view::npos) return DIGIT;
  if (SYMBOL_ALPHABET.find(c) != std::string_view::npos) return SYMBOL;
  return NONE;
}

std::string generate(const GeneratorConfig& config) {
  auto password = generate_password_string(config);
  // EXPECT is used because ASSERT can only appear in a function returning void. After a failure
  // the empty string goes back to the caller, where a size assertion stops the tests that have
  // one.
  EXPECT_TRUE(password) << password.error().message;
  return password ? std::string(password->view()) : std::string();
}

TEST(Generator, AlphabetsAreExact) {
  EXPECT_EQ(UPPER_ALPHABET.size(), 26u);
  EXPECT_EQ(LOWER_ALPHABET.size(), 26u);
  EXPECT_EQ(DIGIT_ALPHABET.size(), 10u);
  // These 26 symbols bring the full pool to 26 + 26 + 10 + 26 = 88 characters, the bound used in
  // the uniform_index test below.
  EXPECT_EQ(SYMBOL_ALPHABET, "!@#$%^&*()_+-=[]{}|;:,.<>?");
}

// 8 and 64 are the two ends of the accepted range. The short length is the demanding one: 8
// independent picks from 88 characters would miss the digits with probability (78/88)^8, about 38
// percent, so 200 runs would expose a generator that does not guarantee one character per class.
TEST(Generator, ShortestAndLongestHoldEveryChosenClass) {
  for (std::uint64_t length : {8u, 64u}) {
    for (int run = 0; run < 200; ++run) {
      const std::string password = generate({length, true, true, true, true});
      ASSERT_EQ(password.size(), length);
      // Five slots, so that a character classed as NONE is counted at index 4 instead of writing
      // past the end.
      std::array<int, 5> seen{};
      for (char c : password) ++seen[class_of(c)];
      EXPECT_EQ(seen[NONE], 0);
      EXPECT_GT(seen[UPPER], 0);
      EXPECT_GT(seen[LOWER], 0);
      EXPECT_GT(seen[DIGIT], 0);
      EXPECT_GT(seen[SYMBOL], 0);
    }
  }
}

TEST(Generator, OnlyChosenClassesAppear) {
  for (int run = 0; run < 200; ++run) {
    const std::string digits = generate({8, false, false, true, false});
    ASSERT_EQ(digits.size(), 8u);
    for (char c : digits) EXPECT_EQ(class_of(c), DIGIT) << digits;
    const std::string symbols = generate({40, false, false, false, true});
    ASSERT_EQ(symbols.size(), 40u);
    for (char c : symbols) EXPECT_EQ(class_of(c), SYMBOL) << symbols;
  }
}

// Chi-square of observed counts against equal expectations.
double chi_square(const std::map<char, int>& counts, std::size_t categories) {
  double total = 0;
  for (const auto& [c, n] : counts) total += n;
  const double expected = total / static_cast<double>(categories);
  // An unseen character has no map entry, yet its term (0 - expected)^2 / expected equals expected
  // and must be added. categories must not be smaller than the number of entries, or the unsigned
  // subtraction wraps.
  double chi = static_cast<double>(categories - counts.size()) * expected;  // categories never seen
  for (const auto& [c, n] : counts) chi += (n - expected) * (n - expected) / expected;
  return chi;
}

// A loose bound: the mean plus ten standard deviations of the chi-square distribution.
double loose_bound(std::size_t categories) {
  // For 26 categories df is 25 and the bound is 25 + 10 * sqrt(50), about 95.7; for the 10 digits
  // it is 9 + 10 * sqrt(18), about 51.4. Correct random output therefore almost never fails.
  const double df = static_cast<double>(categories - 1);
  return df + 10.0 * std::sqrt(2.0 * df);
}

TEST(Generator, ClassesAreSpreadOverEveryPositionAndCharactersAreUniform) {
  constexpr int RUNS = 4000;
  constexpr std::size_t LENGTH = 8;
  std::array<std::array<int, 4>, LENGTH> by_position{};
  std::array<std::map<char, int>, 4> by_class;
  for (int run = 0; run < RUNS; ++run) {
    const std::string password = generate({LENGTH, true, true, true, true});
    // Has to come before the loop, which indexes the password up to LENGTH.
    ASSERT_EQ(password.size(), LENGTH);
    for (std::size_t i = 0; i < LENGTH; ++i) {
      const int cls = class_of(password[i]);
      // Guards the two increments below: the arrays have four class slots, and NONE would index
      // past them.
      ASSERT_NE(cls, NONE);
      ++by_position[i][cls];
      ++by_class[cls][password[i]];
    }
  }
  // The one-per-class characters must not stay at the front: every position shows the same
  // mix of classes, within a generous margin.
  for (int cls = 0; cls < 4; ++cls) {
    double mean = 0;
    for (const auto& position : by_position) mean += position[cls];
    mean /= LENGTH;
    for (std::size_t i = 0; i < LENGTH; ++i) {
      EXPECT_GT(by_position[i][cls], 0) << "class " << cls << " never at position " << i;
      // The limit is relative to the class's own mean, because classes differ in frequency: digits
      // have 10 characters in the pool, the others 26. A class pinned to one position would leave
      // zeros at the others and fail here.
      EXPECT_NEAR(by_position[i][cls], mean, 0.3 * mean) << "class " << cls << " at position " << i;
    }
  }
  // Within each class every character is equally likely (a modulo bias favours the front of
  // the pool, which lands on the symbols' tail).
  const std::array<std::size_t, 4> sizes{26, 26, 10, 26};
  for (int cls = 0; cls < 4; ++cls) {
    // The map has one entry per distinct character, so equal sizes mean that the whole alphabet
    // turned up.
    EXPECT_EQ(by_class[cls].size(), sizes[cls]) << "class " << cls;
    EXPECT_LT(chi_square(by_class[cls], sizes[cls]), loose_bound(sizes[cls])) << "class " << cls;
  }
}

// 1000 passwords of 64 characters give 64000 lowercase letters, about 2461 expected for each of
// the 26.
TEST(Generator, SingleClassPoolIsUniform) {
  std::map<char, int> counts;
  for (int run = 0; run < 1000; ++run) {
    for (char c : generate({64, false, true, false, false})) ++counts[c];
  }
  EXPECT_LT(chi_square(counts, 26), loose_bound(26));
}

// ---- uniform choice and shuffle ---------------------------------------------------------

// Feeds chosen values in order and counts how many were taken.
struct ScriptedDraw {
  // Must hold at least as many values as the code under test takes, since front() on an empty
  // deque is undefined behaviour.
  std::deque<std::uint64_t> values;
  int taken = 0;
  // The returned callable captures this, so the script object must outlive it. Keeping the count
  // in the object lets a test read taken after the call.
  RandomDraw draw() {
    return [this] {
      ++taken;
      const std::uint64_t v = values.front();
      values.pop_front();
      return v;
    };
  }
};

TEST(RandomChoice, RejectsTheDrawsThatWouldFavourLowIndices) {
  // 2^64 mod 88 = 16: the draws 0..15 would give indices 0..15 one extra chance.
  ScriptedDraw script{{0, 15, 16}};
  // 0 and 15 fall below 16 and are thrown away; 16 is the first draw kept, giving index 16. The
  // remaining 2^64 - 16 values divide evenly by 88.
  EXPECT_EQ(uniform_index(88, script.draw()), 16u % 88);
  EXPECT_EQ(script.taken, 3);

  // Rejection happens only at the low end, so the largest draw is kept at once: UINT64_MAX % 88 is
  // 15.
  ScriptedDraw top{{UINT64_MAX}};
  EXPECT_EQ(uniform_index(88, top.draw()), UINT64_MAX % 88);
  EXPECT_EQ(top.taken, 1);

  // A power of two has no surplus: every draw is used.
  ScriptedDraw power{{0}};
  EXPECT_EQ(uniform_index(64, power.draw()), 0u);
  EXPECT_EQ(power.taken, 1);

  // Only the draw 0 is surplus here, so it is skipped and 1 % 3 gives index 1.
  ScriptedDraw three{{0, 1}};  // 2^64 mod 3 = 1
  EXPECT_EQ(uniform_index(3, three.draw()), 1u);
  EXPECT_EQ(three.taken, 2);
}

// With a single possible index the answer is 0 whatever the source says. The script is empty, so
// uniform_index has to return before asking for a value.
TEST(RandomChoice, SingleEntryNeedsNoDraw) {
  ScriptedDraw none{{}};
  EXPECT_EQ(uniform_index(1, none.draw()), 0u);
  EXPECT_EQ(none.taken, 0);
}

TEST(RandomChoice, ShuffleWalksFromTheLastPositionDown) {
  // Draw i picks index value % (position + 1): 5 % 4 = 1, 5 % 3 = 2, 5 % 2 = 1.
  ScriptedDraw script{{5, 5, 5}};
  std::array<std::uint8_t, 4> bytes{'a', 'b', 'c', 'd'};
  shuffle_bytes(bytes, script.draw());
  // swap(3,1): a d c b; swap(2,2): a d c b; swap(1,1): a d c b.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "adcb");
  // Four bytes need three draws, as position 0 has nothing left to swap with. No 5 is rejected,
  // because the surplus for the bounds 4, 3 and 2 is 0, 1 and 0.
  EXPECT_EQ(script.taken, 3);
}

TEST(RandomChoice, ShuffleIsUniformOverPermutations) {
  constexpr int RUNS = 60000;
  std::map<std::string, int> seen;
  for (int run = 0; run < RUNS; ++run) {
    std::array<std::uint8_t, 3> bytes{'a', 'b', 'c'};
    shuffle_bytes(bytes);
    ++seen[std::string(bytes.begin(), bytes.end())];
  }
  // With all 3! = 6 orders present, the sum below needs no term for an unseen one.
  ASSERT_EQ(seen.size(), 6u);
  double chi = 0;
  const double expected = RUNS / 6.0;
  // Each order is expected 10000 times. Swapping with any position would give 27 equally likely
  // paths, which cannot split evenly over 6 orders: shares of 4/27 and 5/27 would put this sum
  // near 740.
  for (const auto& [perm, n] : seen) chi += (n - expected) * (n - expected) / expected;
  // Five degrees of freedom; a swap with any position instead of the ones at or before it
  // lands far above this.
  EXPECT_LT(chi, 40.0);
}

}  // namespace
}  // namespace vault::tools
