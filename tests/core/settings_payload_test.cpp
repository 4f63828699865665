/*
 * Checks how settings and whole payloads are read from JSON and written back, and that records
 * holding secrets leave zeroed memory behind. Small helpers turn a value into text through a
 * JsonWriter, and tables of named cases pair an input with the expected value or the exact error
 * text. Reading and validation are tested as separate steps: a well-formed value outside the
 * allowed set reads without error, and validate_payload judges it later. The release tests read a
 * payload with a known needle in its texts, then copy, edit and drop it while a ReleaseTracker
 * looks at each released block.
 */
#include "core/payload.hpp"
#include "core/settings.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/validation.hpp"
#include "support/release_tracker.hpp"
#include "support/case_name.hpp"

namespace vault::core {
namespace {

std::string write_settings(const Settings& settings) {
  JsonWriter writer;
  settings_to_json(settings, writer);
  return std::string(writer.view());
}

std::string write_payload(const Payload& payload) {
  JsonWriter writer;
  payload_to_json(payload, writer);
  return std::string(writer.view());
}

// A new vault writes last_export as an explicit null instead of leaving the key out. The negative
// timestamp shows that the value is signed and is written without clamping.
TEST(SettingsToJson, NewVaultAndExportedVault) {
  EXPECT_EQ(write_settings(default_settings()), R"({"auto_lock_min":5,"clipboard_clear_s":20,"last_export":null})");
  Settings exported{60, 90, -1700000000000};
  EXPECT_EQ(write_settings(exported), R"({"auto_lock_min":60,"clipboard_clear_s":90,"last_export":-1700000000000})");
}

// Both entry points read by the same rules: from text, and from a value already parsed.
JsonResult<Settings> read_settings_both_ways(const std::string& text) {
  auto from_text = settings_from_json(std::string_view(text));
  auto document = parse_json(text);
  // Text that does not parse leaves no value for the second entry point, so the one thing left to
  // check is that the text reader refused it too.
  if (!document) {
    EXPECT_FALSE(from_text);
    return from_text;
  }
  // The cast picks the overload that takes a parsed value. From here both results must agree:
  // equal settings on success, the same error text on failure.
  auto from_value = settings_from_json(static_cast<const JsonValue&>(*document));
  EXPECT_EQ(from_text.has_value(), from_value.has_value()) << text;
  if (from_text && from_value) {
    EXPECT_EQ(*from_text, *from_value);
  } else if (!from_text && !from_value) {
    EXPECT_EQ(from_text.error(), from_value.error());
  }
  return from_text;
}

struct GoodSettings {
  const char* name;
  const char* json;
  Settings settings;
};

class SettingsFromJsonReads : public ::testing::TestWithParam<GoodSettings> {};

TEST_P(SettingsFromJsonReads, TheExpectedSettings) {
  auto settings = read_settings_both_ways(GetParam().json);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(*settings, GetParam().settings);
}

// The cases cover what the reader tolerates: last_export may be missing or null, both giving an
// empty optional; keys may come in any order; an unknown key such as theme is skipped. The
// extremes are the ends of each range, 0 and 255 for the two 8-bit numbers and -2^63 for
// last_export.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFromJsonReads,
    ::testing::Values(
        GoodSettings{"without_last_export", R"({"auto_lock_min":15,"clipboard_clear_s":30})", Settings{15, 30, {}}},
        GoodSettings{"last_export_null", R"({"clipboard_clear_s":30,"last_export":null,"auto_lock_min":1})",
                     Settings{1, 30, {}}},
        GoodSettings{"last_export_extremes",
                     R"({"auto_lock_min":0,"clipboard_clear_s":255,"last_export":-9223372036854775808})",
                     Settings{0, 255, std::numeric_limits<std::int64_t>::min()}},
        // Allowed values are validation's business, not the reader's.
        GoodSettings{"value_outside_the_allowed_set", R"({"auto_lock_min":7,"clipboard_clear_s":20,"theme":"dark"})",
                     Settings{7, 20, {}}}),
    vault::test::CaseName{});

struct BadSettings {
  const char* name;
  const char* json;
  const char* reason;
};

class SettingsFromJsonRefuses : public ::testing::TestWithParam<BadSettings> {};

TEST_P(SettingsFromJsonRefuses, WithItsReason) {
  auto settings = read_settings_both_ways(GetParam().json);
  ASSERT_FALSE(settings);
  EXPECT_EQ(settings.error(), GetParam().reason);
}

// The error texts are compared whole, so rewording one in the reader breaks these cases. A wrong
// JSON type and a number out of range give different messages: 256 and -1 are integers beyond 0 to
// 255, while 20.5 is not an integer at all. 9223372036854775808 is 2^63, one above the largest
// signed 64-bit value. A repeated key is refused even when both values are equal, and even when
// the key is unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFromJsonRefuses,
    ::testing::Values(
        BadSettings{"not_an_object", "[5,20]", "invalid type: an array, expected an object"},
        BadSettings{"missing_auto_lock", R"({"clipboard_clear_s":20})", "missing field `auto_lock_min`"},
        BadSettings{"missing_clipboard", R"({"auto_lock_min":5})", "missing field `clipboard_clear_s`"},
        BadSettings{"auto_lock_256", R"({"auto_lock_min":256,"clipboard_clear_s":20})",
                    "invalid value for `auto_lock_min`: integer out of range 0 to 255"},
        BadSettings{"auto_lock_negative", R"({"auto_lock_min":-1,"clipboard_clear_s":20})",
                    "invalid value for `auto_lock_min`: integer out of range 0 to 255"},
        BadSettings{"auto_lock_string", R"({"auto_lock_min":"5","clipboard_clear_s":20})",
                    "invalid type for `auto_lock_min`: a string, expected an integer"},
        BadSettings{"clipboard_fraction", R"({"auto_lock_min":5,"clipboard_clear_s":20.5})",
                    "invalid type for `clipboard_clear_s`: a number, expected an integer"},
        BadSettings{"last_export_beyond_64_bits",
                    R"({"auto_lock_min":5,"clipboard_clear_s":20,"last_export":9223372036854775808})",
                    "invalid value for `last_export`: integer out of range -9223372036854775808 to 9223372036854775807"},
        BadSettings{"last_export_string", R"({"auto_lock_min":5,"clipboard_clear_s":20,"last_export":"0"})",
                    "invalid type for `last_export`: a string, expected an integer"},
        BadSettings{"duplicate_known", R"({"auto_lock_min":5,"auto_lock_min":5,"clipboard_clear_s":20})",
                    "duplicate field `auto_lock_min`"},
        BadSettings{"duplicate_unknown", R"({"auto_lock_min":5,"clipboard_clear_s":20,"t":1,"t":2})",
                    "duplicate field `t`"}),
    vault::test::CaseName{});

// One text breaks off after a comma, the other is empty. The wording of the parser's message is
// left open here.
TEST(SettingsFromJson, MalformedTextIsAnError) {
  EXPECT_FALSE(settings_from_json(std::string_view(R"({"auto_lock_min":5,)")));
  EXPECT_FALSE(settings_from_json(std::string_view("")));
}

// ---- Payload -------------------------------------------------------------------------------

constexpr const char* SETTINGS = R"("settings":{"auto_lock_min":5,"clipboard_clear_s":20,"last_export":null})";

// One item of each kind, laid out exactly as the writer emits it: the same key order, no spaces,
// and absent optional members left out. The round trip below compares bytes, so any change to the
// writer's order must be made here as well. The empty url stays in the text because a present but
// empty string is written back, and the negative created time shows that timestamps are signed.
const std::string FULL_PAYLOAD =
    std::string(R"({"v":1,"items":[)") +
    R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","created":1,"updated":2,"kind":"password","title":"Mail",)"
    R"("username":"ana","password":"pw","url":"","totp":{"secret":"JBSWY3DP","algorithm":"SHA1","digits":6,"period":30}},)"
    R"({"id":"0b8e7e0e-4f3b-4e8a-9d8e-2f6c1e0a9b7c","created":-5,"updated":0,"kind":"contact","name":"Ben","email":"b@x"},)"
    R"({"id":"f47ac10b-58cc-4372-a567-0e02b2c3d479","created":3,"updated":4,"kind":"secret","title":"Bank",)"
    R"("template":"bank-account","fields":[{"key":"iban","label":"IBAN","kind":"secret","value":"DE00"}],"notes":"n"}],)" +
    R"("settings":{"auto_lock_min":60,"clipboard_clear_s":90,"last_export":1700000000000}})";

TEST(Payload, NewVaultIsWrittenCompactly) {
  EXPECT_EQ(write_payload(Payload{}), std::string(R"({"v":1,"items":[],)") + SETTINGS + "}");
}

TEST(Payload, WriteReadWriteGivesIdenticalBytes) {
  auto payload = payload_from_json(FULL_PAYLOAD);
  ASSERT_TRUE(payload) << payload.error();
  ASSERT_EQ(payload->items.size(), 3u);
  EXPECT_EQ(item_kind(payload->items[0].data), ItemKind::Password);
  EXPECT_EQ(item_kind(payload->items[1].data), ItemKind::Contact);
  EXPECT_EQ(item_kind(payload->items[2].data), ItemKind::Secret);
  EXPECT_EQ(payload->settings, (Settings{60, 90, 1700000000000}));
  // The sample must also pass validation, so the round trip is proved on a payload the program
  // would accept.
  EXPECT_TRUE(validate_payload(*payload));
  EXPECT_EQ(write_payload(*payload), FULL_PAYLOAD);
}

// The nested v inside the unknown object must not be taken for the version, which comes last and
// is 1. Writing the payload back restores the fixed key order and drops the unknown member.
TEST(Payload, KeysInAnyOrderAndUnknownKeysRead) {
  auto payload = payload_from_json(std::string(R"({"extra":{"v":2},)") + SETTINGS + R"(,"items":[],"v":1})");
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(write_payload(*payload), std::string(R"({"v":1,"items":[],)") + SETTINGS + "}");
}

// Reading succeeds and keeps v as 2, so the caller gets the Unsupported error from validation and
// not a message about malformed JSON.
TEST(Payload, OtherVersionReadsAndIsThenUnsupported) {
  auto payload = payload_from_json(std::string(R"({"v":2,"items":[],)") + SETTINGS + "}");
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(payload->v, 2u);
  EXPECT_EQ(validate_payload(*payload).error(), (AppError{ErrorCode::Unsupported, "Unsupported payload version."}));
}

// The texts are std::string and not plain pointers because one case carries a NUL byte in the
// middle, where a C string would end.
struct BadPayload {
  const char* name;
  std::string json;
  std::string reason;
};

class PayloadFromJsonRefuses : public ::testing::TestWithParam<BadPayload> {};

TEST_P(PayloadFromJsonRefuses, WithItsReason) {
  auto payload = payload_from_json(GetParam().json);
  ASSERT_FALSE(payload);
  EXPECT_EQ(payload.error(), GetParam().reason);
}

// A std::string, so that adding it to a literal in the missing_v case builds a string; SETTINGS is
// a plain pointer and needs a string beside it.
const std::string ITEMS = R"("items":[])";

// Offsets count bytes from zero. The text up to and including the comma after items is 18 bytes
// and SETTINGS is 72, so the closing brace sits at 90, a NUL right after it at 91, and an x after
// one space at 92. The NUL case shows that text is read by its length and not up to the first
// zero. Errors below the top level carry a prefix: "item 1" is the second item, counted from zero,
// and "settings" marks the nested object.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadFromJsonRefuses,
    ::testing::Values(
        BadPayload{"empty_text", "", "invalid JSON: The document is empty. at offset 0"},
        BadPayload{"nul_after_the_payload", std::string(R"({"v":1,"items":[],)") + SETTINGS + std::string("}\0x", 3),
                   "invalid JSON: The document root must not be followed by other values. at offset 91"},
        BadPayload{"trailing_text", std::string(R"({"v":1,"items":[],)") + SETTINGS + "} x",
                   "invalid JSON: The document root must not be followed by other values. at offset 92"},
        BadPayload{"invalid_utf8", std::string("{\"v\":1,\"items\":[],\"x\":\"\xC3\x28\",") + SETTINGS + "}",
                   "invalid JSON: Invalid encoding in string. at offset 23"},
        BadPayload{"escaped_lone_surrogate",
                   std::string(R"({"v":1,"items":[{"id":"4ddda83d-e5a0-4e78-8052-45fe99d84035","created":1,)") +
                       R"("updated":1,"kind":"password","title":"","username":"\uddbe","password":""}],)" + SETTINGS +
                       "}",
                   "invalid JSON: Invalid encoding in string. at offset 133"},
        BadPayload{"not_an_object", "[1]", "invalid type: an array, expected an object"},
        BadPayload{"missing_v", "{" + ITEMS + "," + SETTINGS + "}", "missing field `v`"},
        BadPayload{"missing_items", std::string(R"({"v":1,)") + SETTINGS + "}", "missing field `items`"},
        BadPayload{"missing_settings", R"({"v":1,"items":[]})", "missing field `settings`"},
        BadPayload{"v_negative", std::string(R"({"v":-1,"items":[],)") + SETTINGS + "}",
                   "invalid value for `v`: integer out of range 0 to 4294967295"},
        BadPayload{"v_beyond_32_bits", std::string(R"({"v":4294967296,"items":[],)") + SETTINGS + "}",
                   "invalid value for `v`: integer out of range 0 to 4294967295"},
        BadPayload{"v_fraction", std::string(R"({"v":1.0,"items":[],)") + SETTINGS + "}",
                   "invalid type for `v`: a number, expected an integer"},
        BadPayload{"items_object", std::string(R"({"v":1,"items":{},)") + SETTINGS + "}",
                   "invalid type for `items`: an object, expected an array"},
        BadPayload{"one_bad_item", std::string(R"({"v":1,"items":[{"id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)") +
                                       R"("created":1,"updated":1,"kind":"contact","name":"n"},{}],)" + SETTINGS + "}",
                   "item 1: missing field `id`"},
        BadPayload{"settings_null", R"({"v":1,"items":[],"settings":null})",
                   "settings: invalid type: null, expected an object"},
        BadPayload{"settings_missing_key", R"({"v":1,"items":[],"settings":{"auto_lock_min":5}})",
                   "settings: missing field `clipboard_clear_s`"},
        BadPayload{"duplicate_items", std::string(R"({"v":1,"items":[],"items":[],)") + SETTINGS + "}",
                   "duplicate field `items`"},
        BadPayload{"duplicate_unknown", std::string(R"({"v":1,"q":0,"items":[],"q":0,)") + SETTINGS + "}",
                   "duplicate field `q`"}),
    vault::test::CaseName{});

TEST(Payload, DeepNestingIsAnErrorNotACrash) {
  // Deep enough that a parser recursing once per bracket would risk running out of stack.
  const std::string deep = std::string(300000, '[') + std::string(300000, ']');
  auto as_item = payload_from_json(std::string(R"({"v":1,"items":)") + deep + "," + SETTINGS + "}");
  ASSERT_FALSE(as_item);
  // The outermost bracket serves as the items list itself, so its first element is an array where
  // an item object is expected. This message also proves that the parser got through the whole
  // nesting, since otherwise the error would start with "invalid JSON".
  EXPECT_EQ(as_item.error(), "item 0: invalid type: an array, expected an object");
  // Nesting left unclosed is malformed text.
  EXPECT_FALSE(payload_from_json(std::string(R"({"v":1,"items":)") + std::string(300000, '[')));
}

// ---- Released records leave no secret behind -------------------------------------------------

constexpr const char* NEEDLE = "Zq8-secret-needle";

// Puts the needle into the text members of all three item kinds, in a short form and a longer one.
// The long form begins with the short one, so a single search finds both. Ids, kinds and template
// names stay ordinary, because the reader has to accept them. A new text member should be added
// here too, or the release tests will not cover it.
std::string payload_with_needle_everywhere() {
  const std::string n = NEEDLE;
  const std::string long_n = n + "-and-long-enough-to-live-on-the-heap";
  return R"({"v":1,"items":[{"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","created":1,"updated":2,"kind":"password",)"
         R"("title":")" + n + R"(","username":")" + long_n + R"(","password":")" + long_n + R"(","url":")" + n +
         R"(","notes":")" + long_n + R"(","totp":{"secret":")" + long_n + R"(","issuer":")" + n + R"(","account":")" +
         long_n + R"("}},{"id":"0b8e7e0e-4f3b-4e8a-9d8e-2f6c1e0a9b7c","created":1,"updated":2,"kind":"contact",)"
         R"("name":")" + n + R"(","email":")" + long_n + R"(","phone":")" + n + R"(","company":")" + long_n +
         R"(","notes":")" + n + R"("},{"id":"f47ac10b-58cc-4372-a567-0e02b2c3d479","created":1,"updated":2,)"
         R"("kind":"secret","title":")" + long_n + R"(","template":"blank","fields":[{"key":")" + n +
         R"(","label":")" + long_n + R"(","kind":"secret","value":")" + long_n + R"("},{"key":")" + long_n +
         R"(","label":")" + n + R"(","kind":"long-text","value":")" + n + R"("}],"notes":")" + long_n + R"("}],)" +
         SETTINGS + "}";
}

TEST(ReleasedRecords, PayloadLeavesOnlyZeroedMemory) {
  // Declared before the tracker and so destroyed after it: this text is full of needles, and its
  // own release must not be counted.
  const std::string text = payload_with_needle_everywhere();
  test::ReleaseTracker tracker(NEEDLE);
  {
    auto payload = payload_from_json(text);
    ASSERT_TRUE(payload) << payload.error();
    ASSERT_EQ(payload->items.size(), 3u);
    // Copies, growth of the lists and a write all release memory too.
    Payload copy = *payload;
    copy.items.push_back(copy.items[0]);
    // An ordinary std::string full of needles, released inside the tracked scope, so its block has
    // to be zero as well. Finding the needle in it proves that the secrets really passed through
    // the writer.
    const std::string written = write_payload(copy);
    EXPECT_NE(written.find(NEEDLE), std::string::npos);
  }
  // A lower bound, so the two zero counts below cannot pass merely because nothing was released.
  EXPECT_GT(tracker.released_blocks(), 20u);
  EXPECT_EQ(tracker.blocks_with_needle(), 0u);
  EXPECT_EQ(tracker.blocks_not_zero(), 0u);
}

// Reading happens before the tracker starts and the payload outlives it, so the counts come from
// the four edits alone and not from parsing or the final cleanup.
TEST(ReleasedRecords, ReplacedContentAndDroppedTotpLeaveOnlyZeroedMemory) {
  const std::string text = payload_with_needle_everywhere();
  auto payload = payload_from_json(text);
  ASSERT_TRUE(payload) << payload.error();
  test::ReleaseTracker tracker(NEEDLE);
  auto& login = std::get<Password>(payload->items[0].data);
  login.totp.reset();                             // a TOTP setting removed
  payload->items[1].data = ItemData(Contact{});   // content replaced by another kind
  std::get<Secret>(payload->items[2].data).fields.erase(
      std::get<Secret>(payload->items[2].data).fields.begin());  // a field removed
  // Kept last, because it moves the later items down by one: the edits above use indexes 1 and 2,
  // and login refers to the item removed here.
  payload->items.erase(payload->items.begin());   // an item deleted
  EXPECT_GT(tracker.released_blocks(), 10u);
  EXPECT_EQ(tracker.blocks_with_needle(), 0u);
  EXPECT_EQ(tracker.blocks_not_zero(), 0u);
}

}  // namespace
}  // namespace vault::core
