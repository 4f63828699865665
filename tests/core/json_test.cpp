/*
 * Checks the JSON layer in both directions: text built through JsonWriter, and text turned by
 * parse_json into either a document or an error string. Parsed documents then go on to the
 * readers, which fill records from a table of members, pick a variant by its tag or take an
 * integer within bounds. Parameterised suites pair a struct of cases with one test body, so a new
 * case is one more entry in the list. Many checks compare the whole error text, offsets included,
 * so a change of wording or of the order in which faults are found fails here.
 */
#include "core/json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json_members.hpp"

#include "support/release_tracker.hpp"
#include "support/case_name.hpp"
#include "support/json_member.hpp"

namespace vault::core {
namespace {

TEST(JsonWriter, WritesCompactUtf8WithMinimalEscaping) {
  JsonWriter writer;
  writer.start_object();
  writer.member("text", std::string_view("quote\" back\\ slash/ tab\t nl\n \x01 é 中 \xF0\x9F\x94\x91"));
  writer.member_int("neg", -42);
  // This is 2^64 - 1, which no signed 64-bit integer can hold, so it checks that the unsigned path
  // does not go through a signed one.
  writer.member_uint("big", 18446744073709551615ull);
  writer.key("list");
  writer.start_array();
  writer.boolean(true);
  writer.null();
  writer.end_array();
  writer.end_object();
  EXPECT_EQ(writer.view(),
            "{\"text\":\"quote\\\" back\\\\ slash/ tab\\t nl\\n \\u0001 é 中 \xF0\x9F\x94\x91\","
            "\"neg\":-42,\"big\":18446744073709551615,\"list\":[true,null]}");
}

// The writer skips plain bytes a word at a time: an escape at any offset, and a non-ASCII
// byte next to it, must still come out right, in whole words and in the bytes after the last.
TEST(JsonWriter, EscapesAtEveryOffsetOfALongText) {
  for (const char special : {'"', '\\', '\n', '\x1f'}) {
    // With words of eight bytes, 40 leaves no tail, 1 and 7 never fill a word, and 9, 15, 23 and
    // 41 leave tails of one or seven bytes.
    for (const std::size_t length : {40, 1, 7, 9, 15, 23, 41}) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = special;
        // The two bytes of é go in only where both fit. At length 40 the last such offset is 37;
        // at 38 and 39 the escape stands without them, since half a character would be invalid
        // UTF-8.
        if (at + 2 < text.size()) {
          text[at + 1] = '\xC3';
          text[at + 2] = '\xA9';
        }
        JsonWriter writer;
        writer.string(text);
        // Parsing the output back shows both that it is valid JSON and that no byte was lost or
        // changed.
        auto doc = parse_json(writer.view());
        ASSERT_TRUE(doc) << at;
        EXPECT_EQ(json_string_view(*doc), text) << "length " << length << ", offset " << at;
      }
    }
  }
}

TEST(ParseJson, AcceptsDeepNestingWithoutRecursion) {
  // One level of recursion per bracket could exhaust the stack at this depth. The parsed result is
  // also destroyed within the check, so releasing it has to cope with the same nesting.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  EXPECT_TRUE(parse_json(deep).has_value());
}

TEST(ParseJson, RefusesMalformedText) {
  // In the string case, 0xC3 opens a two-byte sequence but 0x28 is no continuation byte. The
  // others cover empty input, an unclosed object, a trailing comma, a second root value, a bare
  // NaN and a leading zero.
  for (const char* bad : {"", "{", "{\"a\":1,}", "[1] 2", "\"\xC3\x28\"", "NaN", "{\"a\":01}"}) {
    EXPECT_FALSE(parse_json(bad).has_value()) << bad;
  }
}

// Escapes must decode to valid UTF-8: an escaped lone low surrogate would otherwise come out
// as the surrogate's own bytes, be stored, and make the vault unreadable on the next open.
struct EscapeCase {
  const char* name;
  std::string json;
  std::string reason;  // empty: accepted
  std::string decoded;
};

class ParseJsonEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ParseJsonEscapes, DecodeToValidUtf8OrAreRefused) {
  auto doc = parse_json(GetParam().json);
  if (GetParam().reason.empty()) {
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(json_string_view(*doc), GetParam().decoded);
  } else {
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error(), GetParam().reason);
  }
}

// In "pair", 0xD83D and 0xDD11 combine to 0x10000 + 0x3D * 0x400 + 0x111 = 0x1F511. In "bmp",
// U+D7FF and U+E000 are the neighbours of the surrogate range and must stay accepted. A lone low
// surrogate is reported just past the closing quote, as in offset 8 for an eight-byte text,
// whereas a high one without its partner is reported at its own backslash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseJsonEscapes,
    ::testing::Values(
        EscapeCase{"pair", R"("\ud83d\udd11")", "", "\xF0\x9F\x94\x91"},
        EscapeCase{"bmp", R"("\u00e9\ud7ff\ue000")", "", "\xC3\xA9\xED\x9F\xBF\xEE\x80\x80"},
        EscapeCase{"lone_low", R"("\udc00")", "invalid JSON: Invalid encoding in string. at offset 8", ""},
        EscapeCase{"lone_low_after_text", R"("ab\uddbe")", "invalid JSON: Invalid encoding in string. at offset 10", ""},
        EscapeCase{"lone_low_in_name", R"({"\udfff":1})", "invalid JSON: Invalid encoding in string. at offset 9", ""},
        EscapeCase{"low_before_high", R"("\udc00\ud800")",
                   "invalid JSON: The surrogate pair in string is invalid. at offset 7", ""},
        EscapeCase{"lone_high", R"("\ud800x")", "invalid JSON: The surrogate pair in string is invalid. at offset 1",
                   ""}),
    vault::test::CaseName{});

// The text is read by its length: a NUL byte is not the end of the input but one more
// character, refused wherever it stands.
struct NulCase {
  const char* name;
  std::string json;
  std::string reason;
};

class ParseJsonNul : public ::testing::TestWithParam<NulCase> {};

TEST_P(ParseJsonNul, IsRefusedWithTheUsualReason) {
  auto doc = parse_json(GetParam().json);
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error(), GetParam().reason);
}

using namespace std::string_literals;

// The s suffix keeps the bytes after the NUL; a plain literal turned into a std::string would stop
// there and the case would test a shorter text. The offset expected is that of the NUL itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseJsonNul,
    ::testing::Values(
        NulCase{"before_a_second_request", "{\"id\":1,\"cmd\":\"vault_status\"}\0{\"id\":2}"s,
                "invalid JSON: The document root must not be followed by other values. at offset 29"},
        NulCase{"alone_at_the_end", "[1,2]\0"s, "invalid JSON: The document root must not be followed by other values. at offset 5"},
        NulCase{"after_blanks", "true \n\0"s, "invalid JSON: The document root must not be followed by other values. at offset 6"},
        NulCase{"first", "\0{}"s, "invalid JSON: Invalid value. at offset 0"},
        NulCase{"only", "\0"s, "invalid JSON: Invalid value. at offset 0"},
        NulCase{"as_a_value", "{\"a\":\0}"s, "invalid JSON: Invalid value. at offset 5"},
        NulCase{"after_a_name", "{\"a\"\0:1}"s, "invalid JSON: Missing a colon after a name of object member. at offset 4"},
        NulCase{"after_a_member", "{\"a\":1\0}"s, "invalid JSON: Missing a comma or '}' after an object member. at offset 6"},
        NulCase{"in_a_string", "\"ab\0c\""s, "invalid JSON: Invalid encoding in string. at offset 3"}),
    vault::test::CaseName{});

// Through read_members, the one object reader: small objects scan for repeats, large ones hash.
TEST(ReadingAnObject, RefusesAnyRepeatedMemberName) {
  // The repeated name is one the caller did not ask for, yet reading "a" still fails.
  auto small = parse_json(R"({"a":1,"unknown":2,"unknown":3})");
  ASSERT_TRUE(small);
  EXPECT_EQ(test::json_member(*small, "a").error(), "duplicate field `unknown`");

  std::string large = "{";
  // Every entry ends in a comma, so the closing "k7" makes 41 members with 40 distinct names.
  for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i) + "\":0,";
  large += "\"k7\":1}";
  auto doc = parse_json(large);
  ASSERT_TRUE(doc);
  EXPECT_EQ(test::json_member(*doc, "k0").error(), "duplicate field `k7`");

  auto array = parse_json("[]");
  EXPECT_EQ(test::json_member(*array, "a").error(), "invalid type: an array, expected an object");
}

// A record read by a table longer than any the vault has: every required member counts, the
// last one included.
struct WideRecord {
  int read = 0;
};

// Ignores the value and counts calls, so the total shows how many members were handed to a reader.
JsonResult<void> count_member(const JsonValue&, std::string_view, WideRecord& record) {
  ++record.read;
  return {};
}

std::vector<JsonMember<WideRecord>> wide_table(const std::vector<std::string>& names) {
  std::vector<JsonMember<WideRecord>> table;
  for (const std::string& name : names) table.push_back({name, true, &count_member});
  return table;
}

TEST(ReadMembers, ChecksEveryRequiredMemberOfALongTable) {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("m" + std::to_string(i));
  const auto table = wide_table(names);
  // The closing brace is left off so that the same text can be finished two ways, without m99 and
  // with it.
  std::string all_but_last = "{";
  for (int i = 0; i < 99; ++i) all_but_last += (i > 0 ? ",\"" : "\"") + names[i] + "\":0";
  auto doc = parse_json(all_but_last + "}");
  ASSERT_TRUE(doc);
  WideRecord record;
  EXPECT_EQ(read_members<WideRecord>(*doc, table, record).error(), "missing field `m99`");
  auto whole = parse_json(all_but_last + ",\"m99\":0}");
  ASSERT_TRUE(whole);
  // A fresh record, because the count adds up and the failed read may already have raised the
  // other one.
  WideRecord complete;
  ASSERT_TRUE(read_members<WideRecord>(*whole, table, complete));
  EXPECT_EQ(complete.read, 100);
}

struct TypedRecord {
  bool flag = false;
  std::uint8_t small = 0;
};

// Any name but "flag" goes to the small slot, which is enough because the table below lists just
// these two.
JsonResult<void> read_typed(const JsonValue& value, std::string_view key, TypedRecord& record) {
  return key == "flag" ? read_slot<&TypedRecord::flag>(value, key, record) : read_slot<&TypedRecord::small>(value, key, record);
}

// A repeat after a member that fails: repeats are found first, except in save_item's "item",
// whose reason the interface shows as it stands.
TEST(ReadMembers, RepeatsFailFirstOrWhereTheyStand) {
  // The text holds three faults: an integer for a boolean, 300 for an eight-bit slot, and a second
  // "flag". Which one is reported shows the order of the checks.
  const JsonMember<TypedRecord> table[] = {{"flag", true, &read_typed}, {"small", false, &read_typed}};
  auto doc = parse_json(R"({"flag":1,"small":300,"flag":true})");
  ASSERT_TRUE(doc);
  TypedRecord record;
  EXPECT_EQ(read_members<TypedRecord>(*doc, table, record).error(), "duplicate field `flag`");
  EXPECT_EQ(read_members<TypedRecord>(*doc, table, record, Repeats::WhereTheyStand).error(),
            "invalid type for `flag`: an integer, expected a boolean");
  auto missing = parse_json(R"({"small":300})");
  ASSERT_TRUE(missing);
  // Members are read as they stand before the first missing one is named.
  EXPECT_EQ(read_members<TypedRecord>(*missing, table, record).error(),
            "invalid value for `small`: integer out of range 0 to 255");
}

TEST(JsonTag, FirstTagDecidesThenARepeatFails) {
  const std::string_view names[] = {"a", "b"};
  // The document ends with the lambda, so the result must not refer into it.
  const auto tag_of = [&names](const char* json) {
    auto doc = parse_json(json);
    return json_tag_index(*doc, "kind", names);
  };
  EXPECT_EQ(tag_of(R"({"x":1,"kind":"b"})").value(), 1u);
  // The unknown first tag is reported although a repeat follows; in the next check the first tag
  // is valid, so the repeat fails even with an equal value.
  EXPECT_EQ(tag_of(R"({"kind":"c","kind":"a"})").error(), "unknown variant `c`, expected one of `a`, `b`");
  EXPECT_EQ(tag_of(R"({"kind":"a","kind":"a"})").error(), "duplicate field `kind`");
  EXPECT_EQ(tag_of(R"({"kind":0})").error(), "invalid type for `kind`: an integer, expected a string");
  EXPECT_EQ(tag_of(R"({"x":"a"})").error(), "missing field `kind`");
}

struct IntCase {
  const char* name;
  const char* json;
  bool ok;
  // Compared only when ok is true; the refused cases carry 0 as a filler.
  std::int64_t value;
};

class JsonInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(JsonInt, AcceptsOnlyPlainIntegersInRange) {
  auto doc = parse_json(GetParam().json);
  ASSERT_TRUE(doc);
  // Both bounds are inclusive: -1 and 255 pass, -2 and 256 do not.
  auto n = json_int(*doc, "n", -1, 255);
  ASSERT_EQ(n.has_value(), GetParam().ok) << (n ? "" : n.error());
  if (GetParam().ok) {
    EXPECT_EQ(*n, GetParam().value);
  }
}

// 1.0 and 1e2 are whole numbers in value but are refused for how they are written. The twenty
// nines exceed even an unsigned 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonInt,
    ::testing::Values(IntCase{"zero", "0", true, 0}, IntCase{"minimum", "-1", true, -1},
                      IntCase{"maximum", "255", true, 255}, IntCase{"above", "256", false, 0},
                      IntCase{"below", "-2", false, 0}, IntCase{"fraction", "1.5", false, 0},
                      IntCase{"whole_fraction", "1.0", false, 0}, IntCase{"exponent", "1e2", false, 0},
                      IntCase{"beyond_64_bits", "99999999999999999999", false, 0},
                      IntCase{"string", "\"5\"", false, 0}, IntCase{"null", "null", false, 0}),
    vault::test::CaseName{});

TEST(JsonMemory, ParsedSecretsAreZeroedWhenTheDocumentGoes) {
  const std::string text = R"({"password":"hunter2-is-not-a-good-one","short":"pw9"})";
  // The source text holds the needle too, but it is declared before the tracker and outlives the
  // checks, so its own release is not counted.
  test::ReleaseTracker tracker("hunter2");
  {
    auto doc = parse_json(text);
    ASSERT_TRUE(doc);
    // The writer holds a second copy of the password, so its buffer must be wiped as well when the
    // block ends.
    JsonWriter writer;
    writer.value(*doc);
    EXPECT_EQ(writer.view(), text);
  }
  // Without any released block seen, the zero expected next would prove nothing.
  EXPECT_GT(tracker.released_blocks(), 0u);
  EXPECT_EQ(tracker.blocks_with_needle(), 0u);
}

}  // namespace
}  // namespace vault::core
