/*
 * Checks how a typed TOTP secret is cleaned up and turned from Base32 into bytes, and how failures
 * are worded. Two parameterized tables drive base32_decode: rows of one must yield exact bytes,
 * rows of the other must fail with an exact TotpError and its exact display text. The last test
 * follows the same errors one step further, into the AppError that callers report. No state is
 * changed between cases, so their order does not matter.
 */
#include "core/totp_secret.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/case_name.hpp"

namespace vault::core {
namespace {

std::vector<std::uint8_t> bytes_of(const crypto::SecretBytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(NormalizeSecret, DropsWhiteSpaceAndHyphensOnly) {
  // The non-ASCII separators are U+00A0, U+3000, U+2028 and U+0085, written as their UTF-8 bytes.
  // Letters keep their case here, so accepting lower case is the decoder's job.
  EXPECT_EQ(normalize_secret(" ab-CD\tef\n\r\v\f gh\xC2\xA0ij\xE3\x80\x80kl\xE2\x80\xA8mn\xC2\x85op"), "abCDefghijklmnop");
  // A zero-width space is not White_Space; an underscore or a dash other than U+002D stays.
  EXPECT_EQ(normalize_secret("A\xE2\x80\x8B_B\xE2\x80\x90"), "A\xE2\x80\x8B_B\xE2\x80\x90");
  EXPECT_EQ(normalize_secret(" -\t- "), "");
}

struct Decoded {
  const char* name;
  std::string input;
  std::vector<std::uint8_t> bytes;
};

class Base32Decodes : public ::testing::TestWithParam<Decoded> {};

TEST_P(Base32Decodes, ToTheExpectedBytes) {
  auto bytes = base32_decode(GetParam().input);
  // Dereferencing the result below is valid only when it holds a value, so a failure has to end
  // the test here.
  ASSERT_TRUE(bytes) << totp_error_text(bytes.error());
  EXPECT_EQ(bytes_of(*bytes), GetParam().bytes);
}

const std::vector<std::uint8_t> FOOBAR = {'f', 'o', 'o', 'b', 'a', 'r'};
const std::vector<std::uint8_t> HELLO = {'H', 'e', 'l', 'l', 'o', '!', 0xDE, 0xAD, 0xBE, 0xEF};

// Each character carries five bits and only whole bytes come out. "MZXW6YT" has 35 bits, which
// give four bytes and leave three bits over. In "M7" the values 12 and 31 make 01100 11111: the
// first eight bits are 0x67 and the last two are dropped, although they are not zero. Decoding
// stops at the first '=', so what follows it may be anything.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base32Decodes,
    ::testing::Values(
        // RFC 4648 test vectors.
        Decoded{"rfc_f", "MY======", {'f'}},
        Decoded{"rfc_fo", "MZXQ====", {'f', 'o'}},
        Decoded{"rfc_foobar", "MZXW6YTBOI======", FOOBAR},
        Decoded{"without_padding", "MZXW6YTBOI", FOOBAR},
        Decoded{"two_letters_one_byte", "MY", {'f'}},
        Decoded{"eight_chars_five_bytes", "MZXW6YTB", {'f', 'o', 'o', 'b', 'a'}},
        Decoded{"seven_chars_four_bytes", "MZXW6YT", {'f', 'o', 'o', 'b'}},
        Decoded{"lower_case", "jbswy3dpehpk3pxp", HELLO},
        Decoded{"mixed_case", "JbSwY3dPeHpK3pXp", HELLO},
        Decoded{"grouped_by_spaces", "JBSW Y3DP EHPK 3PXP", HELLO},
        Decoded{"grouped_by_hyphens", "JBSW-Y3DP-EHPK-3PXP", HELLO},
        Decoded{"unicode_spaces", "JBSW\xC2\xA0Y3DP\xE3\x80\x80" "EH\tPK\n3P XP", HELLO},
        Decoded{"junk_after_padding_ignored", "MY=!0\xE2\x80\x8B", {'f'}},
        Decoded{"leftover_bits_dropped_whatever_their_value", "M7", {0x67}},
        Decoded{"all_ones", "77777777", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}),
    vault::test::CaseName{});

// Kind and detail are compared apart from the display text, so a change in either one shows up by
// itself.
struct Refused {
  const char* name;
  std::string input;
  TotpError error;
  std::string text;
};

class Base32Refuses : public ::testing::TestWithParam<Refused> {};

TEST_P(Base32Refuses, WithTheExpectedError) {
  auto bytes = base32_decode(GetParam().input);
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error(), GetParam().error);
  EXPECT_EQ(totp_error_text(bytes.error()), GetParam().text);
}

const TotpError EMPTY{TotpError::Kind::EmptySecret, {}};
const char* EMPTY_TEXT = "Invalid secret length: secret cannot be empty";
// The character is passed as a string because it may take several UTF-8 bytes.
TotpError bad_char(std::string c) { return {TotpError::Kind::InvalidBase32, "Invalid Base32 character '" + c + "'"}; }
std::string bad_char_text(std::string c) { return "Invalid Base32 secret: Invalid Base32 character '" + c + "'"; }

// An input that yields no byte counts as empty: "A" has five bits, fewer than one byte needs, and
// "=MZXW6YTB" stops before its first letter. A bad character is reported whole, as with the three
// bytes of U+200B, and a byte that is not UTF-8 appears as U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base32Refuses,
    ::testing::Values(
        Refused{"empty", "", EMPTY, EMPTY_TEXT},
        Refused{"only_blanks_and_hyphens", " \t\r\n--\xC2\xA0 ", EMPTY, EMPTY_TEXT},
        Refused{"single_letter_gives_no_byte", "A", EMPTY, EMPTY_TEXT},
        Refused{"starts_with_padding", "=MZXW6YTB", EMPTY, EMPTY_TEXT},
        Refused{"digit_one", "JBSW1Y3DP", bad_char("1"), bad_char_text("1")},
        Refused{"digit_zero", "0", bad_char("0"), bad_char_text("0")},
        Refused{"digit_eight", "AB8", bad_char("8"), bad_char_text("8")},
        Refused{"digit_nine", "AB9", bad_char("9"), bad_char_text("9")},
        Refused{"first_bad_character_decides", "AB!0", bad_char("!"), bad_char_text("!")},
        Refused{"zero_width_space", "AB\xE2\x80\x8B" "CD", bad_char("\xE2\x80\x8B"), bad_char_text("\xE2\x80\x8B")},
        Refused{"non_ascii_letter", "ABÉCD", bad_char("É"), bad_char_text("É")},
        Refused{"invalid_utf8_shown_as_replacement", "AB\xFF", bad_char("\xEF\xBF\xBD"), bad_char_text("\xEF\xBF\xBD")}),
    vault::test::CaseName{});

TEST(TotpError, DisplayTextsAndAppError) {
  EXPECT_EQ(totp_error_text({TotpError::Kind::InvalidUri, "missing secret"}), "Invalid otpauth URI: missing secret");
  EXPECT_EQ(totp_error_text({TotpError::Kind::ClockBackwards, {}}), "System clock error: time went backwards");
  // The AppError message is the display text unchanged, for both errors tried here.
  EXPECT_EQ(totp_error_to_app_error(EMPTY), (AppError{ErrorCode::Invalid, EMPTY_TEXT}));
  EXPECT_EQ(totp_error_to_app_error(bad_char("1")), (AppError{ErrorCode::Invalid, bad_char_text("1")}));
}

}  // namespace
}  // namespace vault::core
