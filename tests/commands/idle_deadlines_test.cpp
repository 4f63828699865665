// Which commands move the idle deadlines, and when: each case runs one command a minute after
// the last move and checks the deadlines against "now + auto-lock" or their old place.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "commands/item_helpers.hpp"
#include "support/case_name.hpp"

namespace vault::test {
namespace {

using namespace std::chrono_literals;

// Runs one command per table row against a fresh vault and checks whether both session deadlines,
// monotonic and wall-clock, were pushed back. A row builds its arguments from the ids of items the
// test body has just created, and states separately whether the reply is ok and whether the
// deadlines move, because the two do not always coincide. The optional prepare step runs before
// the old deadlines are read, so a move it caused would not be counted as the command's own.
struct Ids {
  std::string login, contact, out;
};

struct DeadlineCase {
  const char* name;
  std::string command;
  // A function rather than a finished string, because the ids exist only after the test body has
  // saved the items.
  std::function<std::string(const Ids&)> args;
  bool ok;
  bool moves;
  std::function<void(AppFixture&, const Ids&)> prepare = {};
};

class IdleDeadlines : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(IdleDeadlines, MoveOnlyWhereTheCommandSaysSo) {
  const DeadlineCase& c = GetParam();
  AppFixture fixture;
  fixture.create_vault();
  Ids ids{add(fixture, login_json("Mail", R"("totp_uri":"JBSWY3DPEHPK3PXP")")),
          add(fixture, R"({"kind":"contact","name":"Ada"})"), (fixture.dir.path() / "b.tarvok-backup").string()};
  if (c.prepare) c.prepare(fixture, ids);
  // The minute is what tells the two outcomes apart. The last add left the deadline at 5 min; a
  // command that moves it now gives 6 min, one that does not leaves 5. Without the step both would
  // be equal.
  fixture.clock->advance(60s);
  const auto before = deadline(fixture);
  const auto wall_before = wall_deadline(fixture);

  const Reply reply = fixture.call(c.command, c.args(ids));
  EXPECT_EQ(reply.ok, c.ok) << reply.json;
  if (c.moves) {
    EXPECT_EQ(deadline(fixture), fixture.clock->monotonic_now() + 5min);
    EXPECT_EQ(wall_deadline(fixture), fixture.clock->wall_now() + 5min);
  } else {
    EXPECT_EQ(deadline(fixture), before);
    EXPECT_EQ(wall_deadline(fixture), wall_before);
  }
}

std::string none(const Ids&) { return "{}"; }
std::string login_id(const Ids& ids) { return id_args(ids.login); }

// Similar outcomes can differ here: an unknown id moves the deadlines in get_item but not in
// delete_item, and export_backup moves them only in the row whose prepare step answers the save
// dialog with a path. The SetSettings row sends auto_lock_min 5, which matches the fixed 5min the
// test body expects.
INSTANTIATE_TEST_SUITE_P(
    Commands, IdleDeadlines,
    ::testing::Values(
        DeadlineCase{"ListItems", "list_items", none, true, true},
        DeadlineCase{"GetItem", "get_item", login_id, true, true},
        DeadlineCase{"GetItemNotFound", "get_item", [](const Ids&) { return id_args(UNKNOWN_ITEM_ID); }, false, true},
        DeadlineCase{"RevealField", "reveal_field", [](const Ids& i) { return field_args(i.login, "password"); }, true, true},
        DeadlineCase{"RevealFieldRefused", "reveal_field", [](const Ids& i) { return field_args(i.contact, "x"); }, false, true},
        DeadlineCase{"CopyField", "copy_field", [](const Ids& i) { return field_args(i.login, "username"); }, true, true},
        DeadlineCase{"CopyFieldEmpty", "copy_field", [](const Ids& i) { return field_args(i.login, "url"); }, false, true},
        DeadlineCase{"GetSettings", "get_settings", none, true, true},
        DeadlineCase{"SaveItem", "save_item", [](const Ids&) { return "{\"item\":" + login_json("New") + "}"; }, true, true},
        DeadlineCase{"SaveItemRefused", "save_item",
                     [](const Ids&) { return R"({"item":{"kind":"contact","name":""}})"; }, false, false},
        DeadlineCase{"DeleteItem", "delete_item", login_id, true, true},
        DeadlineCase{"DeleteItemNotFound", "delete_item", [](const Ids&) { return id_args(UNKNOWN_ITEM_ID); }, false, false},
        DeadlineCase{"SetSettings", "set_settings",
                     [](const Ids&) { return R"({"settings":{"auto_lock_min":5,"clipboard_clear_s":30}})"; }, true, true},
        DeadlineCase{"AuditVault", "audit_vault", none, true, false},
        DeadlineCase{"SetTotp", "set_totp",
                     [](const Ids& i) { return "{\"id\":" + json_quoted(i.login) + ",\"uriOrSecret\":\"GEZDGNBV\"}"; }, true, false},
        DeadlineCase{"RemoveTotp", "remove_totp", login_id, true, false},
        DeadlineCase{"GenerateTotpCode", "generate_totp_code", login_id, true, false},
        DeadlineCase{"VaultStatus", "vault_status", none, true, false},
        DeadlineCase{"ExportCancelled", "export_backup", none, true, false},
        DeadlineCase{"ExportSaved", "export_backup", none, true, true,
                     [](AppFixture& f, const Ids& i) { f.dialogs.answer_next_save(std::optional<std::filesystem::path>(i.out)); }},
        DeadlineCase{"ChooseBackup", "choose_backup", none, true, false}),
    vault::test::CaseName{});

}  // namespace
}  // namespace vault::test
