/*
 * Rates a password by walking it once, decoding UTF-8 as it goes, to get its length in characters,
 * its character classes and its longest run. The findings are turned into reasons first and into a
 * score last, because the scores above 1 also depend on how many reasons were collected.
 */
#include "tools/strength.hpp"

#include <array>

#include "core/secret_string.hpp"
#include "core/unicode.hpp"

namespace vault::tools {

namespace {
// In this order: the first that occurs is the one reported.
constexpr std::array<std::string_view, 12> COMMON_SEQUENCES{
    "password", "123456", "12345678", "qwerty",   "admin",  "welcome",
    "letmein",  "monkey", "dragon",   "football", "master", "charlie"};

constexpr std::size_t CRITICAL_LENGTH = 8;
constexpr std::size_t SHORT_LENGTH = 12;
constexpr std::size_t FAIR_LENGTH = 10;
constexpr std::size_t GOOD_LENGTH = 14;
constexpr std::size_t STRONG_LENGTH = 16;
constexpr std::size_t REPEAT_RUN = 4;

// One bit per class, so OR collects the classes seen and a bit count tells how many there are.
enum CharClass : unsigned { LOWER = 1, UPPER = 2, DIGIT = 4, OTHER = 8 };

unsigned char_class(char32_t c) noexcept {
  if (c >= U'a' && c <= U'z') return LOWER;
  if (c >= U'A' && c <= U'Z') return UPPER;
  if (c >= U'0' && c <= U'9') return DIGIT;
  // Spaces, symbols and all characters outside ASCII fall here, so "é" counts as OTHER and not as
  // a lower-case letter.
  return OTHER;
}
}  // namespace

PasswordStrength password_strength(std::string_view password) {
  PasswordStrength result;
  if (password.empty()) {
    result.reasons.emplace_back("Password is empty");
    return result;
  }

  std::size_t count = 0;
  unsigned classes_seen = 0;
  std::size_t longest_run = 0;
  std::size_t run = 0;
  char32_t previous = 0;
  for (std::size_t pos = 0; pos < password.size();) {
    const char32_t c = core::next_scalar(password, pos);
    ++count;
    classes_seen |= char_class(c);
    // For "aab" run goes 1, 2, 1 and longest_run stays 2.
    run = (count > 1 && c == previous) ? run + 1 : 1;
    if (run > longest_run) longest_run = run;
    previous = c;
  }
  const unsigned class_count = static_cast<unsigned>(__builtin_popcount(classes_seen));

  if (count < CRITICAL_LENGTH) {
    result.reasons.emplace_back("Critically short (less than 8 characters)");
  } else if (count < SHORT_LENGTH) {
    result.reasons.emplace_back("Short (less than 12 characters)");
  }
  if (class_count == 2) {
    result.reasons.emplace_back("Limited character variety (missing uppercase, digits, or symbols)");
  } else if (class_count == 1) {
    result.reasons.emplace_back("Only contains a single character class");
  }
  // The words are ASCII, so a byte search in UTF-8 finds exactly the character runs.
  const core::SecretString lowered = core::unicode_lowercase_secret(password);
  for (const std::string_view word : COMMON_SEQUENCES) {
    if (lowered.view().find(word) != std::string_view::npos) {
      result.reasons.push_back("Contains common sequence '" + std::string(word) + "'");
      // Stopping at the first match keeps this to one reason, which matters for the limit on
      // reasons below.
      break;
    }
  }
  if (longest_run >= REPEAT_RUN) result.reasons.emplace_back("Contains repeated identical characters");

  // "password" has exactly 8 characters and so passes the length test; it needs its own check, in
  // any letter case.
  if (count < CRITICAL_LENGTH || lowered.view() == "password") {
    result.score = 0;
  } else if (count >= FAIR_LENGTH && class_count >= 3 && result.reasons.size() <= 1) {
    // With 10 or 11 characters the "Short" reason already uses up the one allowed; from 12 on, one
    // other reason is tolerated. Fifteen characters of three classes score 3, sixteen score 4.
    result.score = count >= STRONG_LENGTH ? 4 : count >= GOOD_LENGTH ? 3 : 2;
  } else {
    result.score = 1;
  }
  return result;
}

}  // namespace vault::tools
