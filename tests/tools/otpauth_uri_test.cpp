/*
 * Pins down how otpauth URIs and bare TOTP secrets become a TotpConfig or an exact error. The
 * tests climb in layers: percent decoding and algorithm names first, then the URI parser that
 * relies on such values, then the entry point that also accepts a bare secret and turns failures
 * into user-facing messages. Each table row pairs a text with either an Expected or an error, and
 * the test bodies branch on which one the row holds. A seeded random run at the end checks
 * properties of the result instead of exact answers.
 */
#include "tools/otpauth_uri.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <variant>
#include "support/case_name.hpp"
#include "support/plain_text.hpp"

namespace vault::tools {
namespace {

using test::plain_text;

using core::AppError;
using core::ErrorCode;
using core::TotpAlgorithm;
using core::TotpConfig;
using core::TotpError;

// ---- percent_decode -------------------------------------------------------------------

struct DecodeCase {
  const char* name;
  std::string input;
  std::string expected;
};

class PercentDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecode, Decodes) { EXPECT_EQ(percent_decode(GetParam().input), GetParam().expected); }

// Decoding makes one pass: a '%' without two hex digits is kept together with the bytes it
// claimed, so "%%41" keeps "%%4" as text and then "1", and the plus in "%4+" does not become a
// space. UTF-8 is repaired on the decoded bytes: a truncated sequence gives one U+FFFD, while the
// encoded surrogate gives three. The literal "\xFF" "a\x80" is split because 'a' would otherwise
// extend the hex escape, and the NUL case passes a length because a plain C string would end
// there.
INSTANTIATE_TEST_SUITE_P(
    Otpauth, PercentDecode,
    ::testing::Values(
        DecodeCase{"MalformedEscapesKept", "%41%zz%4", "A%zz%4"},
        DecodeCase{"PlusInsideMalformedEscapeStaysPlus", "%4+", "%4+"},
        DecodeCase{"PercentInsideMalformedEscapeStartsNoEscape", "%%41", "%%41"},
        DecodeCase{"PlusIsSpace", "a+b", "a b"},
        DecodeCase{"EscapedPlusIsPlus", "%2b%2B", "++"},
        DecodeCase{"LonePercentAtEnd", "abc%", "abc%"},
        DecodeCase{"PercentWithOneByteLeft", "%4", "%4"},
        DecodeCase{"PlusAfterPercentAtEndStaysPlus", "a%+", "a%+"},
        DecodeCase{"EmptyInput", "", ""},
        DecodeCase{"EscapedUtf8", "%C3%a9", "\xC3\xA9"},
        DecodeCase{"LoneLeadByteBecomesReplacement", "%C3", "\xEF\xBF\xBD"},
        DecodeCase{"TruncatedFourByteSequenceIsOneReplacement", "%F0%9F%94x", "\xEF\xBF\xBDx"},
        DecodeCase{"SurrogateIsThreeReplacements", "%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        DecodeCase{"RawInvalidBytesReplaced", "\xFF" "a\x80", "\xEF\xBF\xBD" "a\xEF\xBF\xBD"},
        DecodeCase{"EscapedNulKept", "a%00b", std::string("a\0b", 3)}),
    vault::test::CaseName{});

// ---- parse_algorithm ------------------------------------------------------------------

TEST(Otpauth, AlgorithmNames) {
  EXPECT_EQ(parse_algorithm("SHA1"), TotpAlgorithm::Sha1);
  EXPECT_EQ(parse_algorithm("sha-1"), TotpAlgorithm::Sha1);
  EXPECT_EQ(parse_algorithm("Sha256"), TotpAlgorithm::Sha256);
  EXPECT_EQ(parse_algorithm("sha-256"), TotpAlgorithm::Sha256);
  EXPECT_EQ(parse_algorithm("sHa512"), TotpAlgorithm::Sha512);
  EXPECT_EQ(parse_algorithm("SHA-512"), TotpAlgorithm::Sha512);
  // Blanks are not trimmed and the hyphen is the one separator accepted, so a caller has to pass
  // the name without surrounding spaces.
  for (const char* other : {"", "MD5", " SHA1", "SHA1 ", "SHA 1", "SHA-384", "SHA_256"}) {
    EXPECT_EQ(parse_algorithm(other), std::nullopt) << other;
  }
}

// ---- parse_otpauth_uri ----------------------------------------------------------------

struct Expected {
  // Base32 text as stored after trimming and upper-casing, not the decoded key bytes.
  std::string secret;
  // Absent and empty differ here: a blank label or issuer must give nullopt, not an empty string.
  std::optional<std::string> issuer;
  std::optional<std::string> account;
  // These defaults also stand for the result when a parameter is missing or its value is refused.
  TotpAlgorithm algorithm = TotpAlgorithm::Sha1;
  std::uint8_t digits = 6;
  std::uint32_t period = 30;
};

void expect_config(const TotpConfig& config, const Expected& expected) {
  EXPECT_EQ(config.secret.view(), expected.secret);
  EXPECT_EQ(plain_text(config.issuer), expected.issuer);
  EXPECT_EQ(plain_text(config.account), expected.account);
  EXPECT_EQ(config.algorithm, expected.algorithm);
  // Widened to int so that a mismatch is reported as numbers, as std::uint8_t is a character type.
  EXPECT_EQ(int(config.digits), int(expected.digits));
  EXPECT_EQ(config.period, expected.period);
}

struct UriCase {
  const char* name;
  std::string uri;
  // Holding an Expected means the parse must succeed; holding a TotpError means it must fail with
  // that very error.
  std::variant<Expected, TotpError> outcome;
};

TotpError bad_uri(const char* text) { return TotpError{TotpError::Kind::InvalidUri, text}; }
// Takes a string because the reported character can span several bytes: "JB%FFSW" decodes to an
// invalid byte, which is reported as the three-byte U+FFFD.
TotpError bad_base32(const std::string& shown) {
  return TotpError{TotpError::Kind::InvalidBase32, "Invalid Base32 character '" + shown + "'"};
}
// Covers more than an empty value: "A" is valid Base32 but carries 5 bits, too few for one byte,
// so it ends here too.
const TotpError EMPTY_SECRET{TotpError::Kind::EmptySecret, {}};
// The prefix is matched with case and with its final slash, after blanks around the text are
// trimmed.
constexpr const char* NO_PREFIX = "URI must begin with 'otpauth://totp/'";
// The '?' is looked for before decoding, so "x%3Fsecret=JBSWY3DP" has no query.
constexpr const char* NO_QUERY = "Missing query parameters in URI";
// Keys match in either case but are not percent-decoded: "SECRET=" counts, "%73ecret=" does not. A
// piece without '=' is skipped, whereas "secret=" is found and fails as an empty secret instead.
constexpr const char* NO_SECRET = "Missing required 'secret' query parameter";
constexpr const char* P = "otpauth://totp/";

Expected plain_secret(std::string secret = "JBSWY3DP") { return Expected{std::move(secret), {}, {}}; }
// The digits value is decoded before it is read as a number: "%2B7" becomes "+7" and gives 7, but
// "+7" becomes " 7" and is refused. Values outside 6 to 8 are refused as well, and 256 must not
// wrap to a small number. A refused value leaves the earlier setting, 6 by default.
Expected with_digits(std::uint8_t digits) {
  Expected e = plain_secret();
  e.digits = digits;
  return e;
}
// Any period from 1 to 4294967295 is kept. Zero, signs, fractions and 4294967296, which no longer
// fits 32 bits, leave the default 30.
Expected with_period(std::uint32_t period) {
  Expected e = plain_secret();
  e.period = period;
  return e;
}
Expected with_algorithm(TotpAlgorithm algorithm) {
  Expected e = plain_secret();
  e.algorithm = algorithm;
  return e;
}
// Inserts both parts unescaped, so rows control the exact bytes the parser sees. It adds the '?'
// itself, which is why rows without a query spell out the whole URI.
std::string uri(const std::string& label, const std::string& query) { return P + label + "?" + query; }

class ParseOtpauthUri : public ::testing::TestWithParam<UriCase> {};

TEST_P(ParseOtpauthUri, Parses) {
  const auto& c = GetParam();
  auto parsed = parse_otpauth_uri(c.uri);
  if (const auto* expected = std::get_if<Expected>(&c.outcome)) {
    // ASSERT leaves the test here on failure, so the dereference below is not reached without a
    // value.
    ASSERT_TRUE(parsed) << parsed.error().detail;
    expect_config(*parsed, *expected);
  } else {
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), std::get<TotpError>(c.outcome));
  }
}

// Query pieces take effect from left to right, and a later usable value replaces an earlier one.
// For issuer=Q1, Q2 and then an empty one, Q2 remains, because blank issuers are ignored; a query
// issuer also overrides the one in the label. Secrets are stricter: the first bad one ends the
// parse, even when a good one follows. The label is decoded before it is split at its first colon,
// so "%3A" splits too, while "A: b:c " gives issuer "A" and account "b:c".
INSTANTIATE_TEST_SUITE_P(
    Otpauth, ParseOtpauthUri,
    ::testing::Values(
        UriCase{"FullUri",
                uri("ACME%20Co:alice@example.com", "secret=JBFHX9CSUMMI2IFV&issuer=ACME&algorithm=SHA256&digits=8&period=60"),
                Expected{"JBFHX9CSUMMI2IFV", "ACME", "alice@example.com", TotpAlgorithm::Sha256, 8, 60}},
        UriCase{"BlanksAroundTrimmed", " \t" + uri("x", "secret=JBSWY3DP") + "\n\u3000", Expected{"JBSWY3DP", {}, "x"}},
        // Refused shapes.
        UriCase{"CapitalSchemeRefused", "OTPAUTH://TOTP/x?secret=JBSWY3DP", bad_uri(NO_PREFIX)},
        UriCase{"OtherTypeRefused", "otpauth://hotp/x?secret=JBSWY3DP&counter=1", bad_uri(NO_PREFIX)},
        UriCase{"PrefixCutShort", "otpauth://totp", bad_uri(NO_PREFIX)},
        UriCase{"EmptyText", "", bad_uri(NO_PREFIX)},
        UriCase{"NoQuestionMark", "otpauth://totp/x", bad_uri(NO_QUERY)},
        UriCase{"EscapedQuestionMarkIsNoQuery", "otpauth://totp/x%3Fsecret=JBSWY3DP", bad_uri(NO_QUERY)},
        UriCase{"NoSecretPiece", uri("x", "issuer=ACME&digits=8"), bad_uri(NO_SECRET)},
        UriCase{"EmptyQuery", uri("x", ""), bad_uri(NO_SECRET)},
        UriCase{"KeyIsNotPercentDecoded", uri("x", "%73ecret=JBSWY3DP"), bad_uri(NO_SECRET)},
        UriCase{"SecretWithoutEqualsIsNoSecret", uri("x", "secret"), bad_uri(NO_SECRET)},
        // Label.
        UriCase{"EmptyLabel", uri("", "secret=JBSWY3DP"), plain_secret()},
        UriCase{"BlankLabel", uri("%20+%09", "secret=JBSWY3DP"), plain_secret()},
        UriCase{"LabelEndingInColon", uri("ACME:", "secret=JBSWY3DP"), Expected{"JBSWY3DP", "ACME", {}}},
        UriCase{"EscapedColonSplits", uri("ACME%3A%20alice", "secret=JBSWY3DP"), Expected{"JBSWY3DP", "ACME", "alice"}},
        UriCase{"SecondColonBelongsToAccount", uri("A: b:c ", "secret=JBSWY3DP"), Expected{"JBSWY3DP", "A", "b:c"}},
        UriCase{"EscapedQuestionMarkStaysInLabel", uri("a%3Fb", "secret=JBSWY3DP"), Expected{"JBSWY3DP", {}, "a?b"}},
        UriCase{"InvalidUtf8InLabelReplaced", uri("%FF:%C3", "secret=JBSWY3DP"),
                Expected{"JBSWY3DP", "\xEF\xBF\xBD", "\xEF\xBF\xBD"}},
        // Issuer.
        UriCase{"EmptyIssuerKeepsLabelIssuer", uri("L:a", "secret=JBSWY3DP&issuer=%20"), Expected{"JBSWY3DP", "L", "a"}},
        UriCase{"QueryIssuerReplacesLabelIssuer", uri("L:a", "issuer=Q&secret=JBSWY3DP"), Expected{"JBSWY3DP", "Q", "a"}},
        UriCase{"LaterIssuerWins", uri("a", "issuer=Q1&secret=JBSWY3DP&issuer=Q2&issuer="), Expected{"JBSWY3DP", "Q2", "a"}},
        UriCase{"EscapedAmpersandAndEqualsStayInValue", uri("a", "secret=JBSWY3DP&issuer=A%26B%3DC"),
                Expected{"JBSWY3DP", "A&B=C", "a"}},
        // Algorithm.
        UriCase{"AlgorithmWithHyphenLowerCase", uri("", "secret=JBSWY3DP&algorithm=sha-256"), with_algorithm(TotpAlgorithm::Sha256)},
        UriCase{"AlgorithmKeyInCapitals", uri("", "secret=JBSWY3DP&ALGORITHM=Sha256"), with_algorithm(TotpAlgorithm::Sha256)},
        UriCase{"UnknownAlgorithmKeepsEarlier", uri("", "algorithm=SHA512&secret=JBSWY3DP&algorithm=MD5"),
                with_algorithm(TotpAlgorithm::Sha512)},
        UriCase{"AlgorithmWithBlankIgnored", uri("", "secret=JBSWY3DP&algorithm=%20SHA256"), plain_secret()},
        // Digits.
        UriCase{"DigitsEight", uri("", "secret=JBSWY3DP&digits=8"), with_digits(8)},
        UriCase{"DigitsNine", uri("", "secret=JBSWY3DP&digits=9"), with_digits(6)},
        UriCase{"DigitsHex", uri("", "secret=JBSWY3DP&digits=0x8"), with_digits(6)},
        UriCase{"DigitsNegative", uri("", "secret=JBSWY3DP&digits=-6"), with_digits(6)},
        UriCase{"DigitsBeyondEightBits", uri("", "secret=JBSWY3DP&digits=256"), with_digits(6)},
        UriCase{"DigitsEmpty", uri("", "secret=JBSWY3DP&digits="), with_digits(6)},
        UriCase{"DigitsOnlyPlus", uri("", "secret=JBSWY3DP&digits=%2B"), with_digits(6)},
        UriCase{"DigitsHuge", uri("", "secret=JBSWY3DP&digits=99999999999999999999999999999999"), with_digits(6)},
        UriCase{"DigitsEscapedPlusSign", uri("", "secret=JBSWY3DP&digits=%2B7"), with_digits(7)},
        UriCase{"DigitsPlainPlusIsSpace", uri("", "secret=JBSWY3DP&digits=+7"), with_digits(6)},
        UriCase{"DigitsLeadingZeros", uri("", "secret=JBSWY3DP&digits=007"), with_digits(7)},
        UriCase{"DigitsInvalidLaterKeepsEarlier", uri("", "digits=8&secret=JBSWY3DP&digits=5"), with_digits(8)},
        // Period.
        UriCase{"PeriodZero", uri("", "secret=JBSWY3DP&period=0"), with_period(30)},
        UriCase{"PeriodNegative", uri("", "secret=JBSWY3DP&period=-30"), with_period(30)},
        UriCase{"PeriodOneSecond", uri("", "secret=JBSWY3DP&period=1"), with_period(1)},
        UriCase{"PeriodLargest", uri("", "secret=JBSWY3DP&period=4294967295"), with_period(4294967295u)},
        UriCase{"PeriodBeyond32Bits", uri("", "secret=JBSWY3DP&period=4294967296"), with_period(30)},
        UriCase{"PeriodHuge", uri("", "secret=JBSWY3DP&period=184467440737095516160000"), with_period(30)},
        UriCase{"PeriodWithFraction", uri("", "secret=JBSWY3DP&period=30.5"), with_period(30)},
        // Secret.
        UriCase{"LaterSecretWins", uri("", "secret=JBSWY3DP&secret=GEZDGNBV"), plain_secret("GEZDGNBV")},
        UriCase{"InvalidFirstSecretFailsAtOnce", uri("", "secret=ABC1&secret=JBSWY3DP"), bad_base32("1")},
        UriCase{"InvalidLaterSecretFails", uri("", "secret=JBSWY3DP&secret=JB!S"), bad_base32("!")},
        UriCase{"EmptySecretValue", uri("", "secret="), EMPTY_SECRET},
        UriCase{"BlankSecretValue", uri("", "secret=%20+"), EMPTY_SECRET},
        UriCase{"SecretDecodingToNoByte", uri("", "secret=A"), EMPTY_SECRET},
        UriCase{"LowerCaseSecretWithSpacesKept", uri("", "secret=+jbsw%20y3dp+"), plain_secret("JBSW Y3DP")},
        UriCase{"SecretKeyInCapitals", uri("", "SECRET=JBSWY3DP"), plain_secret()},
        UriCase{"EscapeCutShortInSecret", uri("", "secret=JBSWY3DP%4"), bad_base32("%")},
        UriCase{"InvalidUtf8InSecret", uri("", "secret=JB%FFSW"), bad_base32("\xEF\xBF\xBD")},
        // Pieces that change nothing.
        UriCase{"PiecesWithoutEqualsAndUnknownKeys", uri("a", "&&bare&secret=JBSWY3DP&=5&counter=3&&"),
                Expected{"JBSWY3DP", {}, "a"}}),
    vault::test::CaseName{});

// ---- parse_totp_input -----------------------------------------------------------------

struct InputCase {
  const char* name;
  std::string input;
  std::variant<Expected, std::string> outcome;  // the config, or the Invalid message
};

class ParseTotpInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(ParseTotpInput, Parses) {
  const auto& c = GetParam();
  auto parsed = parse_totp_input(c.input);
  if (const auto* expected = std::get_if<Expected>(&c.outcome)) {
    ASSERT_TRUE(parsed) << parsed.error().message;
    expect_config(*parsed, *expected);
  } else {
    ASSERT_FALSE(parsed);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(parsed.error(), (AppError{ErrorCode::Invalid, std::get<std::string>(c.outcome)}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Otpauth, ParseTotpInput,
    ::testing::Values(
        InputCase{"BareSecretUpperCasedWithInnerBlanks", "  jbsw y3dp-ehpk  ", plain_secret("JBSW Y3DP-EHPK")},
        InputCase{"UriWithBlanksAround", "\n otpauth://totp/A:b?secret=jbswy3dp&digits=7 ",
                  Expected{"JBSWY3DP", "A", "b", TotpAlgorithm::Sha1, 7, 30}},
        InputCase{"UriWithoutQuery", "otpauth://totp/x", "Invalid otpauth URI: Missing query parameters in URI"},
        InputCase{"UriOfOtherType", "otpauth://hotp/x?secret=JBSWY3DP",
                  "Invalid otpauth URI: URI must begin with 'otpauth://totp/'"},
        InputCase{"SchemeAlone", "otpauth://", "Invalid otpauth URI: URI must begin with 'otpauth://totp/'"},
        InputCase{"UriWithoutSecret", "otpauth://totp/x?issuer=A",
                  "Invalid otpauth URI: Missing required 'secret' query parameter"},
        InputCase{"UriWithEmptySecret", "otpauth://totp/x?secret=", "Invalid secret length: secret cannot be empty"},
        InputCase{"UriWithBadSecret", "otpauth://totp/x?secret=JB8",
                  "Invalid Base32 secret: Invalid Base32 character '8'"},
        InputCase{"CapitalSchemeIsABareSecret", "OTPAUTH://TOTP/x?secret=JBSWY3DP",
                  "Invalid TOTP secret: Invalid Base32 secret: Invalid Base32 character ':'"},
        InputCase{"ShortTextIsABareSecret", "otpauth:/", "Invalid TOTP secret: Invalid Base32 secret: Invalid Base32 character ':'"},
        InputCase{"EmptyInput", "   ", "Invalid TOTP secret: Invalid secret length: secret cannot be empty"},
        InputCase{"BareSecretDecodingToNoByte", "A", "Invalid TOTP secret: Invalid secret length: secret cannot be empty"},
        InputCase{"BareSecretWithDigitOne", "JBSW1", "Invalid TOTP secret: Invalid Base32 secret: Invalid Base32 character '1'"}),
    vault::test::CaseName{});

// Texts built from the characters that matter to the parser: whatever comes in, the answer
// is a setting whose secret decodes, or an Invalid error.
TEST(Otpauth, ArbitraryInputNeverBreaksTheParser) {
  const std::string pieces[] = {"otpauth://totp/", "otpauth://", "%", "%4", "%C3", "%FF", "+", "&", "=", "?",
                                ":", "secret=", "digits=", "period=", "algorithm=", "issuer=", "JBSW", "a", "1",
                                " ", "\xC3\xA9", "\xFF", "%3A", "%2B", "99999999999999999999"};
  // A fixed seed makes a failure repeatable with the same standard library; the distributions may
  // differ between libraries.
  std::mt19937 random(20240601);
  // Both bounds are inclusive, hence the minus one. The count below can be 0, which tests empty
  // text.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(0, 12);
  for (int run = 0; run < 5000; ++run) {
    std::string text;
    for (int n = count(random); n > 0; --n) text += pieces[pick(random)];
    auto parsed = parse_totp_input(text);
    if (parsed) {
      // Acceptance promises that code generation can later decode the stored secret.
      EXPECT_TRUE(core::base32_decode(parsed->secret.view()).has_value()) << text;
      EXPECT_GE(parsed->digits, 6);
      EXPECT_LE(parsed->digits, 8);
      EXPECT_NE(parsed->period, 0u);
    } else {
      // Just the code is checked, since the message depends on the random text.
      EXPECT_EQ(parsed.error().code, ErrorCode::Invalid) << text;
    }
  }
}

}  // namespace
}  // namespace vault::tools
