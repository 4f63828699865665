/*
 * Checks how merge_item combines an edit with the item already stored, or with nothing when the
 * item is new. The table test sends both sides through the JSON readers, merges them and writes
 * the result back under a fixed head, so a row compares the complete item as text. The last test
 * builds its inputs from the member tables of the item kinds instead, and checks that a text the
 * views do not show survives an edit that omits or empties it.
 */
#include "tools/item_merge.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/item_input.hpp"
#include "core/item_json.hpp"
#include "core/item_model.hpp"
#include "support/case_name.hpp"

namespace vault::tools {
namespace {

// Left open after a comma, so that a row's members and a closing brace complete it. The id and the
// times 1 and 2 must match those in stored_json, or no comparison would succeed.
constexpr std::string_view HEAD = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","created":1,"updated":2,)";

// The stored form of `data` with a fixed head, so results compare as text.
std::string stored_json(core::ItemData data) {
  core::Item item{*core::try_parse_item_id("0f8fad5b-d9cb-469f-a165-70867728950e"), 1, 2, std::move(data)};
  core::JsonWriter writer;
  core::item_to_json(item, writer);
  // Copied into a string because the writer, which the view reads from, ends with this function.
  return std::string(writer.view());
}

struct MergeCase {
  const char* name;
  const char* input;   // the "item" argument
  const char* stored;  // the stored item's members after the head, or "" for a new item
  const char* result;  // the merged item's members after the head, or the error message
  // Decides how result is read: as the error message when true, as the merged members otherwise.
  bool fails = false;
};

class MergeItem : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeItem, CombinesTheEditWithTheStoredItem) {
  const MergeCase& c = GetParam();
  // The input passes through the real reader, so a row covers reading and merging together, for
  // example that a title of "  T  " ends up as "T".
  auto input_doc = core::parse_json(c.input);
  ASSERT_TRUE(input_doc) << input_doc.error();
  auto input = core::item_input_from_json(*input_doc);
  ASSERT_TRUE(input) << input.error();

  // Declared outside the block because merge_item receives a pointer into it. It stays empty for a
  // row whose stored text is "", and the null pointer passed then marks a new item.
  std::optional<core::Item> stored;
  if (*c.stored != '\0') {
    auto stored_doc = core::parse_json(std::string(HEAD) + c.stored + "}");
    ASSERT_TRUE(stored_doc) << stored_doc.error();
    auto read = core::item_from_json(*stored_doc);
    ASSERT_TRUE(read) << read.error();
    stored = std::move(*read);
  }

  auto merged = merge_item(std::move(*input), stored ? &stored->data : nullptr);
  if (c.fails) {
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error(), (core::AppError{core::ErrorCode::Invalid, c.result}));
    return;
  }
  ASSERT_TRUE(merged) << merged.error().message;
  // Comparing the full text also catches a member that should have gone, one that was added, and a
  // change in member order.
  EXPECT_EQ(stored_json(std::move(*merged)), std::string(HEAD) + c.result + "}");
}

constexpr const char* LOGIN = R"("kind":"password","title":"Mail","username":"me","password":"old-pass")";
// The key "pin" appears twice on purpose. A withheld field sent with that key gets "1234", the
// value of the first match, even though that entry was stored as text. "code" keeps "c0de"
// although the edit changes its kind to long-secret. "PIN" finds nothing, because keys are
// compared with case, and a text field without a value becomes empty rather than taking the stored
// one.
constexpr const char* SECRET_STORED =
    R"("kind":"secret","title":"S","template":"blank","fields":[)"
    R"({"key":"pin","label":"PIN","kind":"text","value":"1234"},)"
    R"({"key":"pin","label":"PIN 2","kind":"secret","value":"later"},)"
    R"({"key":"code","label":"Code","kind":"secret","value":"c0de"}])";

// A new login must have a password member, but an empty one passes the merge unchanged. On a
// change, absent and empty both keep the stored password, while " new " is stored with its spaces.
// Other optional texts follow the input: absent removes them, and a contact's empty email stays
// empty. For TOTP, remove_totp is applied before the URI is read, so a bad URI raises no error; a
// blank URI keeps the stored secret, and a bare secret such as " gezdgnbv " is trimmed, uppercased
// and given SHA1, 6 digits and 30 seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeItem,
    ::testing::Values(
        MergeCase{"NewLoginWithoutPasswordFails", R"({"kind":"password","title":"T","username":"u"})", "",
                  "Password is required on create.", true},
        MergeCase{"NewLoginKeepsAnEmptyPasswordForValidation",
                  R"({"kind":"password","title":"  T  ","username":" u ","password":"","url":"","notes":" n "})", "",
                  R"("kind":"password","title":"T","username":" u ","password":"","url":"","notes":" n ")"},
        MergeCase{"ChangeWithoutPasswordKeepsTheStoredOne", R"({"kind":"password","title":"T","username":"u"})", LOGIN,
                  R"("kind":"password","title":"T","username":"u","password":"old-pass")"},
        MergeCase{"ChangeWithEmptyPasswordKeepsTheStoredOne",
                  R"({"kind":"password","title":"T","username":"u","password":""})", LOGIN,
                  R"("kind":"password","title":"T","username":"u","password":"old-pass")"},
        MergeCase{"ChangeWithNewPasswordStoresItAsSent",
                  R"({"kind":"password","title":"T","username":"u","password":" new "})", LOGIN,
                  R"("kind":"password","title":"T","username":"u","password":" new ")"},
        MergeCase{"AbsentUrlAndNotesAreRemoved", R"({"kind":"password","title":"T","username":"u"})",
                  R"("kind":"password","title":"Mail","username":"me","password":"p","url":"https://x","notes":"n")",
                  R"("kind":"password","title":"T","username":"u","password":"p")"},
        MergeCase{"RemovingTotpWinsOverAnUnreadableUri",
                  R"({"kind":"password","title":"T","username":"u","remove_totp":true,"totp_uri":"otpauth://bad"})",
                  R"("kind":"password","title":"Mail","username":"me","password":"p","totp":{"secret":"JBSWY3DPEHPK3PXP"})",
                  R"("kind":"password","title":"T","username":"u","password":"p")"},
        MergeCase{"BlankUriKeepsTheStoredTotp",
                  R"({"kind":"password","title":"T","username":"u","totp_uri":"  "})",
                  R"("kind":"password","title":"Mail","username":"me","password":"p","totp":{"secret":"JBSWY3DPEHPK3PXP"})",
                  R"("kind":"password","title":"T","username":"u","password":"p","totp":{"secret":"JBSWY3DPEHPK3PXP","algorithm":"SHA1","digits":6,"period":30})"},
        MergeCase{"NewUriReplacesTheStoredTotp",
                  R"({"kind":"password","title":"T","username":"u","totp_uri":" gezdgnbv "})",
                  R"("kind":"password","title":"Mail","username":"me","password":"p","totp":{"secret":"JBSWY3DPEHPK3PXP"})",
                  R"("kind":"password","title":"T","username":"u","password":"p","totp":{"secret":"GEZDGNBV","algorithm":"SHA1","digits":6,"period":30})"},
        MergeCase{"RemoveTotpIsNotReadOnANewLogin",
                  R"({"kind":"password","title":"T","username":"u","password":"p","remove_totp":true,"totp_uri":"GEZDGNBV"})",
                  "",
                  R"("kind":"password","title":"T","username":"u","password":"p","totp":{"secret":"GEZDGNBV","algorithm":"SHA1","digits":6,"period":30})"},
        MergeCase{"UnreadableUriFailsWithItsMessage",
                  R"({"kind":"password","title":"T","username":"u","password":"p","totp_uri":"!!"})", "",
                  "Invalid TOTP secret: Invalid Base32 secret: Invalid Base32 character '!'", true},
        MergeCase{"ContactKeepsEmptyAndDropsAbsent", R"({"kind":"contact","name":" Ada ","email":"","notes":"x"})",
                  R"("kind":"contact","name":"Ada","email":"a@b","phone":"1","company":"c")",
                  R"("kind":"contact","name":"Ada","email":"","notes":"x")"},
        MergeCase{"SecretFieldsFollowTheInputAndOnlyWithheldKindsCarryOver",
                  R"({"kind":"secret","title":" S ","template":"bank-account","fields":[)"
                  R"({"key":"code","label":"Code","kind":"long-secret"},)"
                  R"({"key":"pin","label":"PIN","kind":"secret","value":""},)"
                  R"({"key":"PIN","label":"Other","kind":"secret"},)"
                  R"({"key":"pin","label":"Shown","kind":"text"}]})",
                  SECRET_STORED,
                  R"("kind":"secret","title":"S","template":"bank-account","fields":[)"
                  R"({"key":"code","label":"Code","kind":"long-secret","value":"c0de"},)"
                  R"({"key":"pin","label":"PIN","kind":"secret","value":"1234"},)"
                  R"({"key":"PIN","label":"Other","kind":"secret","value":""},)"
                  R"({"key":"pin","label":"Shown","kind":"text","value":""}])"},
        MergeCase{"NewSecretFieldWithoutValueIsEmpty",
                  R"({"kind":"secret","title":"S","template":"blank","fields":[{"key":"k","label":"L","kind":"secret"},)"
                  R"({"key":"e","label":"E","kind":"text","value":""}]})",
                  "",
                  R"("kind":"secret","title":"S","template":"blank","fields":[{"key":"k","label":"L","kind":"secret","value":""},)"
                  R"({"key":"e","label":"E","kind":"text","value":""}])"}),
    vault::test::CaseName{});

// Every text member that the views withhold: the interface never had its value, so a change
// that leaves it out, or sends it empty, keeps what is stored. Read from the kinds' tables, so a
// member withheld later is covered too. `extra` holds the kind's required members besides texts.
template <typename Content>
void expect_withheld_texts_kept(std::string_view kind, std::string_view extra, int& withheld_count) {
  for (const auto& withheld : core::members_of<Content>()) {
    // A member counts as withheld when it has a text accessor but no write_view.
    if (withheld.text == nullptr || withheld.write_view != nullptr) continue;
    // Shared across the calls, so the test can tell whether anything was checked at all.
    ++withheld_count;
    for (const bool sent_empty : {false, true}) {
      SCOPED_TRACE(std::string(kind) + " " + std::string(withheld.name) + (sent_empty ? " sent empty" : " left out"));
      Content stored;
      std::string input_json = R"({"kind":")" + std::string(kind) + '"' + std::string(extra);
      for (const auto& member : core::members_of<Content>()) {
        // Without put the member cannot be given a stored text, and without take_input the edit
        // cannot send it, so it stays out of both sides.
        if (member.put == nullptr || member.take_input == nullptr) continue;
        member.put(stored, core::SecretString("stored"));
        // The other members are sent as "sent" while the stored side holds "stored", so the final
        // comparison shows which side a value came from. The withheld member is either missing
        // from the JSON or present as an empty string.
        if (member.name != withheld.name) {
          input_json += ",\"" + std::string(member.name) + R"(":"sent")";
        } else if (sent_empty) {
          input_json += ",\"" + std::string(member.name) + R"(":"")";
        }
      }
      input_json += "}";
      auto input_doc = core::parse_json(input_json);
      ASSERT_TRUE(input_doc) << input_doc.error();
      auto input = core::item_input_from_json(*input_doc);
      ASSERT_TRUE(input) << input.error();

      // Moving from stored is fine because each pass of the loop builds a new one. The variant is
      // named so that it outlives the pointer given to merge_item.
      const core::ItemData stored_data(std::in_place_type<Content>, std::move(stored));
      auto merged = merge_item(std::move(*input), &stored_data);
      ASSERT_TRUE(merged) << merged.error().message;
      // Points into merged, so it is valid only while merged exists. The null check below comes
      // first because the accessor reports a text through a pointer.
      const core::SecretString* kept = withheld.text(std::get<Content>(*merged));
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(kept->view(), "stored");
    }
  }
}

// A failed ASSERT in the helper leaves only that call, so the remaining kinds still run. Secrets
// need the extra template and fields members for their input to be read; the string starts with a
// comma because it is appended directly after the kind.
TEST(MergeItem, AChangeKeepsEveryWithheldTextItLeavesOutOrSendsEmpty) {
  int withheld = 0;
  expect_withheld_texts_kept<core::Password>("password", "", withheld);
  expect_withheld_texts_kept<core::Contact>("contact", "", withheld);
  expect_withheld_texts_kept<core::Secret>("secret", R"(,"template":"blank","fields":[])", withheld);
  // Without this, tables that list no withheld text would let the loops finish with nothing
  // compared and the test would pass. The count is a total, so a single kind may contribute none.
  EXPECT_GT(withheld, 0);
}

}  // namespace
}  // namespace vault::tools
