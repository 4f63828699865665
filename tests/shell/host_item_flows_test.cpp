// Whole flows through the headless host, as the page would run them: items of each kind from
// creation to deletion, TOTP, a backup carried into a fresh data folder, and a settings change
// that moves the auto-lock time. Each flow runs in this process and as the vault-host program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/item_helpers.hpp"
#include "shell/host_driver.hpp"
#include "support/temp_dir.hpp"
#include "support/case_name.hpp"

namespace vault::test {
namespace {

// Shared steps for the item flows. The helpers are static and take the host as an argument,
// because one test runs two hosts one after the other.
class HostItemFlow : public ::testing::TestWithParam<HostKind> {
 protected:
  // Manual time is on for both kinds, so no timer fires unless a test moves the clock and ticks.
  // The folder is a parameter so that a flow can open a second, empty one.
  std::unique_ptr<HostDriver> start(const std::filesystem::path& data_dir) {
    if (GetParam().own_program) {
      return std::make_unique<ProcessHost>(
          std::vector<std::string>{"--data-dir", data_dir.string(), "--cheap-kdf", "--manual-time"});
    }
    return std::make_unique<InProcessHost>(host::HostOptions{data_dir, true, true});
  }

  // A failed ASSERT in here leaves only this helper; the calling test runs on and fails at its
  // later steps.
  static void create(HostDriver& host, std::string_view password = PASSWORD) {
    ASSERT_EQ(host.request("create_vault", "{\"password\":" + json_quoted(password) + "}"), OK_NULL);
  }

  // The item text is pasted into the request unchanged, so it must be a complete JSON object.
  // EXPECT is used because ASSERT cannot be used in a function that returns a value.
  static std::string saved_id(HostDriver& host, const std::string& item_json) {
    const HostReply reply = host.request("save_item", "{\"item\":" + item_json + "}");
    EXPECT_TRUE(reply.ok) << reply.json;
    return member_text(reply.json, "id");
  }

  // Keeps the order of the reply, so callers check the sorting too. A reply that is not an array
  // gives an empty list, and titles are copied into strings because the parsed document ends with
  // this function.
  static std::vector<std::string> listed_titles(HostDriver& host) {
    const HostReply reply = host.request("list_items");
    EXPECT_TRUE(reply.ok) << reply.json;
    std::vector<std::string> titles;
    auto document = core::parse_json(reply.json);
    if (!document || !document->IsArray()) return titles;
    for (const auto& entry : document->GetArray()) titles.emplace_back(core::json_string_view(entry["title"]));
    return titles;
  }

  static std::string clipboard_text(HostDriver& host) { return member_text(host.request("host.clipboard").json, "text"); }

  TempDir dir;
};

TEST_P(HostItemFlow, EachKindOfItemFromCreationToDeletion) {
  auto host = start(dir / "data");
  create(*host);
  const std::string login = saved_id(*host, login_json("Mail", R"("url":"https://mail.example")"));
  const std::string contact = saved_id(*host, R"({"kind":"contact","name":"Ada","email":"ada@example.org"})");
  const std::string secret = saved_id(
      *host, R"({"kind":"secret","title":"Bank","template":"bank-account","fields":[)"
             R"({"key":"iban","label":"IBAN","kind":"text","value":"DE89370400440532013000"},)"
             R"({"key":"pin","label":"PIN","kind":"secret","value":"4321"}]})");
  // Created as Mail, Ada, Bank but listed by title; the contact has no title of its own and is
  // listed under its name.
  EXPECT_EQ(listed_titles(*host), (std::vector<std::string>{"Ada", "Bank", "Mail"}));

  const HostReply detail = host->request("get_item", id_args(secret));
  ASSERT_TRUE(detail.ok) << detail.json;
  EXPECT_EQ(detail.json.find("4321"), std::string::npos);  // the PIN is masked
  // The masked value is handed out only on an explicit request for that one field.
  EXPECT_EQ(host->request("reveal_field", field_args(secret, "pin")), (HostReply{true, "\"4321\""}));
  EXPECT_EQ(host->request("reveal_field", field_args(login, "password")), (HostReply{true, "\"pw-1\""}));
  // A contact has no secret fields to reveal, yet the same e-mail field can be copied, as the next
  // step shows.
  EXPECT_EQ(host->request("reveal_field", field_args(contact, "email")),
            host_error("Invalid", "Item does not contain secret fields."));

  EXPECT_EQ(host->request("copy_field", field_args(contact, "email")), (HostReply{true, R"({"clearsInSeconds":20})"}));
  EXPECT_EQ(clipboard_text(*host), "ada@example.org");
  // The second copy comes while the first is still waiting to be cleared; it replaces the text and
  // gets its own 20 s.
  EXPECT_EQ(host->request("copy_field", field_args(login, "password")), (HostReply{true, R"({"clearsInSeconds":20})"}));
  EXPECT_EQ(clipboard_text(*host), "pw-1");

  // An edit that sends no PIN keeps it; a new title moves the item in the list.
  ASSERT_TRUE(host->request("save_item", R"({"item":{"kind":"secret","id":")" + secret +
                                             R"(","title":"Savings","template":"bank-account","fields":[)"
                                             R"({"key":"pin","label":"PIN","kind":"secret"}]}})")
                  .ok);
  EXPECT_EQ(host->request("reveal_field", field_args(secret, "pin")), (HostReply{true, "\"4321\""}));
  // Renamed from Bank to Savings, the item moves from between Ada and Mail to the end.
  EXPECT_EQ(listed_titles(*host), (std::vector<std::string>{"Ada", "Mail", "Savings"}));

  for (const std::string& id : {login, contact, secret}) EXPECT_EQ(host->request("delete_item", id_args(id)), OK_NULL);
  EXPECT_EQ(host->request("list_items"), (HostReply{true, "[]"}));
  EXPECT_EQ(host->request("get_item", id_args(login)), host_error("Invalid", "Item not found."));

  // The vault file holds what the session held: nothing.
  host->request("lock");
  // Locking and unlocking makes the next list come from the file rather than from the old session.
  ASSERT_EQ(host->request("unlock", "{\"password\":" + json_quoted(PASSWORD) + "}"), OK_NULL);
  EXPECT_EQ(host->request("list_items"), (HostReply{true, "[]"}));
  EXPECT_TRUE(host->bad_lines().empty());
}

// Sets TOTP twice on one item, so the second call also shows that issuer and period of the first
// do not linger.
TEST_P(HostItemFlow, TotpFromAUriAndFromABareSecret) {
  auto host = start(dir / "data");
  create(*host);
  const std::string login = saved_id(*host, login_json("Mail"));
  const std::string args_uri = "{\"id\":\"" + login +
                               R"(","uriOrSecret":"otpauth://totp/ACME:jo?secret=GEZDGNBVGY3TQOJQ&issuer=ACME&period=60"})";
  const HostReply set = host->request("set_totp", args_uri);
  ASSERT_TRUE(set.ok) << set.json;
  EXPECT_EQ(member_text(set.json, "totp_issuer"), "ACME");
  const HostReply code = host->request("generate_totp_code", id_args(login));
  ASSERT_TRUE(code.ok) << code.json;
  // The URI names no digit count, so the default of six applies, while its period of 60 overrides
  // the usual 30.
  EXPECT_EQ(member_text(code.json, "code").size(), 6u);
  EXPECT_EQ(member_json(code.json, "period"), "60");
  // The manual clock stands still: the same code until time moves a whole period.
  EXPECT_EQ(host->request("generate_totp_code", id_args(login)), code);

  // A bare secret may be written in lower case. It brings no issuer, so the member is left out of
  // the item, whereas parse_totp_uri below reports it as null.
  const HostReply bare = host->request("set_totp", "{\"id\":\"" + login + R"(","uriOrSecret":"jbakq3syrdoz7pza"})");
  ASSERT_TRUE(bare.ok) << bare.json;
  EXPECT_EQ(member_json(bare.json, "totp_issuer"), "<absent>");
  EXPECT_EQ(member_json(host->request("generate_totp_code", id_args(login)).json, "period"), "30");
  EXPECT_EQ(host->request("parse_totp_uri", R"({"uri":"jbswy3dpehpk3pxp"})"),
            (HostReply{true, R"({"issuer":null,"account":null,"algorithm":"SHA1","digits":6,"period":30,"valid":true})"}));

  const HostReply removed = host->request("remove_totp", id_args(login));
  EXPECT_EQ(member_json(removed.json, "has_totp"), "false");
  EXPECT_EQ(host->request("generate_totp_code", id_args(login)),
            host_error("Invalid", "Item does not have TOTP configured."));
}

// The backup lies outside both data folders, so the second host can learn about the first vault
// only through that file.
TEST_P(HostItemFlow, ExportThenImportIntoAFreshDataFolder) {
  const auto backup = dir / "out" / "vault.tarvok-backup";
  std::filesystem::create_directories(backup.parent_path());
  {
    auto host = start(dir / "first");
    // A password other than the helper's default, so that the import and the last unlock prove
    // which password the backup carries.
    create(*host, OTHER_PASSWORD);
    saved_id(*host, login_json("Mail"));
    saved_id(*host, R"({"kind":"contact","name":"Ada"})");
    // 30 minutes differs from the 5 minutes a new vault starts with, so finding 30 after the
    // import shows that settings travel with the items.
    ASSERT_EQ(host->request("set_settings", R"({"settings":{"auto_lock_min":30,"clipboard_clear_s":60}})"), OK_NULL);
    // Nobody can pick a file in a headless host, so the dialog's answer must be set before the
    // command that opens it.
    ASSERT_EQ(host->request("host.dialog", "{\"save\":" + json_quoted(backup.string()) + "}"), OK_NULL);
    ASSERT_EQ(host->request("export_backup"), (HostReply{true, R"({"saved":true})"}));
    EXPECT_NE(member_json(host->request("get_settings").json, "last_export"), "null");
  }
  auto fresh = start(dir / "second");
  EXPECT_EQ(fresh->request("vault_status"), (HostReply{true, R"({"exists":false,"unlocked":false})"}));
  ASSERT_EQ(fresh->request("host.dialog", "{\"open\":" + json_quoted(backup.string()) + "}"), OK_NULL);
  // The reply carries just the file name, not the folder it came from. Choosing comes first
  // because import_backup is given only a password.
  EXPECT_EQ(fresh->request("choose_backup"), (HostReply{true, R"({"fileName":"vault.tarvok-backup"})"}));
  // Two items, the login and the contact. The import also creates the vault in the empty folder
  // and leaves it unlocked, with no create_vault call.
  EXPECT_EQ(fresh->request("import_backup", "{\"password\":" + json_quoted(OTHER_PASSWORD) + "}"),
            (HostReply{true, R"({"items":2})"}));
  EXPECT_EQ(fresh->request("vault_status"), (HostReply{true, R"({"exists":true,"unlocked":true})"}));
  EXPECT_EQ(listed_titles(*fresh), (std::vector<std::string>{"Ada", "Mail"}));
  EXPECT_EQ(member_json(fresh->request("get_settings").json, "auto_lock_min"), "30");
  fresh->request("lock");
  // The imported vault opens with the password of the exported one.
  EXPECT_EQ(fresh->request("unlock", "{\"password\":" + json_quoted(OTHER_PASSWORD) + "}"), OK_NULL);
}

// One minute replaces the default of five in the running session: 59 s pass the first check, and
// 59 + 1 = 60 s lock at the second.
TEST_P(HostItemFlow, ASettingsChangeLocksAtTheNewTime) {
  auto host = start(dir / "data");
  create(*host);
  ASSERT_EQ(host->request("set_settings", R"({"settings":{"auto_lock_min":1,"clipboard_clear_s":10}})"), OK_NULL);
  ASSERT_EQ(host->request("host.advance", R"({"seconds":59})"), OK_NULL);
  // Fifteen wakes reach the next idle check; with fewer, the missing event would prove nothing
  // about the time.
  ASSERT_EQ(host->request("host.tick", R"({"wakes":15})"), OK_NULL);
  EXPECT_TRUE(host->events().empty());  // 59 s after the change: still open
  ASSERT_EQ(host->request("host.advance", R"({"seconds":1})"), OK_NULL);
  ASSERT_EQ(host->request("host.tick", R"({"wakes":15})"), OK_NULL);
  EXPECT_EQ(host->events(), std::vector<std::string>{LOCKED_EVENT_LINE});
  EXPECT_EQ(host->request("vault_status"), (HostReply{true, R"({"exists":true,"unlocked":false})"}));
  // Settings are stored with the vault, so even reading them needs an open session.
  EXPECT_EQ(host->request("get_settings"), host_error("Locked", "Vault is locked."));
}

// The flag in each HostKind is what start reads, so every flow above runs once in this process and
// once as its own program.
INSTANTIATE_TEST_SUITE_P(Hosts, HostItemFlow,
                         ::testing::Values(HostKind{"InProcess", false}, HostKind{"OwnProgram", true}),
                         vault::test::CaseName{});

}  // namespace
}  // namespace vault::test
