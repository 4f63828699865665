// After a whole session with recognisable texts, locking must leave no copy of any of them in
// this process's memory: every buffer that carried an item text, a password, an argument or a
// reply wiped itself. The test holds its own copies only in wiping buffers, masked while the
// memory is read.
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/app_fixture.hpp"
#include "core/json.hpp"
#include "crypto/secure_memory.hpp"
#include "support/memory_scan.hpp"

namespace vault::test {
namespace {

// A reply kept in a wiping buffer (the shared fixture's Reply is a plain string).
struct SecretReply {
  bool ok = false;
  core::SecretString json;
};

class MemoryCanary : public ::testing::Test {
 protected:
  SecretReply call(std::string command, const core::SecretString& args) {
    auto promise = std::make_shared<std::promise<SecretReply>>();
    auto future = promise->get_future();
    fixture.handler(std::move(command), core::SecretString(args), [promise](bool ok, core::SecretString json) {
      promise->set_value(SecretReply{ok, std::move(json)});
    });
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "no reply within 30 s";
      return {};
    }
    return future.get();
  }

  // Expects success; the reply is wiped when dropped.
  void expect_ok(std::string command, const core::SecretString& args) {
    const SecretReply reply = call(command, args);
    EXPECT_TRUE(reply.ok) << command << " failed";
  }

  // The id of the item a save_item reply describes.
  core::SecretString saved_id(const core::SecretString& item) {
    core::JsonWriter args;
    args.start_object();
    args.key("item");
    auto parsed = core::parse_json(item.view());
    EXPECT_TRUE(parsed);
    if (parsed) args.value(*parsed);
    args.end_object();
    const SecretReply reply = call("save_item", args.take_secret());
    EXPECT_TRUE(reply.ok) << "save_item failed";
    auto document = core::parse_json(reply.json.view());
    if (!document || !document->IsObject() || !document->HasMember("id")) return {};
    return core::SecretString(core::json_string_view((*document)["id"]));
  }

  static core::SecretString object_of(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
    core::JsonWriter writer;
    writer.start_object();
    for (const auto& [name, value] : members) writer.member(name, value);
    writer.end_object();
    return writer.take_secret();
  }

  AppFixture fixture;
  CanarySet canaries;
};

TEST_F(MemoryCanary, LockLeavesNoCopyOfAnyItemTextOrPassword) {
  const FlowCanaries texts(canaries);
  {
    expect_ok("create_vault", object_of({{"password", canaries.text(texts.master).view()}}));

    core::JsonWriter login;
    login.start_object();
    login.member("kind", "password");
    login.member("title", "Mail");
    login.member("username", canaries.text(texts.user));
    login.member("password", canaries.text(texts.hidden));
    login.member("notes", canaries.text(texts.login_notes));
    login.end_object();
    const core::SecretString login_id = saved_id(login.take_secret());

    core::JsonWriter secret;
    secret.start_object();
    secret.member("kind", "secret");
    secret.member("title", "Bank");
    secret.member("template", "bank-account");
    secret.key("fields");
    secret.start_array();
    secret.start_object();
    secret.member("key", "pin");
    secret.member("label", "PIN");
    secret.member("kind", "secret");
    secret.member("value", canaries.text(texts.field));
    secret.end_object();
    secret.end_array();
    secret.member("notes", canaries.text(texts.secret_notes));
    secret.end_object();
    const core::SecretString secret_id = saved_id(secret.take_secret());

    core::JsonWriter other;
    other.start_object();
    other.member("kind", "password");
    other.member("title", "Shop");
    other.member("username", "shopper");
    other.member("password", canaries.text(texts.copied));
    other.end_object();
    const core::SecretString other_id = saved_id(other.take_secret());
    ASSERT_FALSE(login_id.empty() || secret_id.empty() || other_id.empty());

    const SecretReply revealed = call("reveal_field", object_of({{"id", secret_id.view()}, {"field", "pin"}}));
    ASSERT_TRUE(revealed.ok);
    core::JsonWriter expected;
    expected.string(canaries.text(texts.field).view());
    EXPECT_TRUE(revealed.json == expected.view()) << "reveal_field gave another value";

    expect_ok("copy_field", object_of({{"id", other_id.view()}, {"field", "password"}}));
    auto on_clipboard = fixture.clipboard.get_text();
    ASSERT_TRUE(on_clipboard);
    EXPECT_TRUE(*on_clipboard == canaries.text(texts.copied)) << "copy_field placed another value";

    expect_ok("list_items", core::SecretString("{}"));
    for (const core::SecretString* id : {&login_id, &secret_id, &other_id}) {
      expect_ok("get_item", object_of({{"id", id->view()}}));
    }
    expect_ok("lock", core::SecretString("{}"));
    EXPECT_FALSE(fixture.has_session());
    // Lock empties the clipboard when it still holds the copied password (the user's own
    // copies elsewhere are left alone).
    EXPECT_FALSE(fixture.clipboard.content().has_value());
  }
  // The workers are idle now, every reply has been dropped.
  canaries.toggle_mask();
  const MemoryScan scan = scan_writable_memory(0, canaries);
  canaries.toggle_mask();
  ASSERT_EQ(scan.failure, "");
  EXPECT_GT(scan.bytes_read, 0u);
  EXPECT_EQ(scan.found(canaries), "") << "copies left after lock, in " << scan.bytes_read << " bytes read from "
                                     << scan.ranges_read << " writable ranges";
}

// The scan sees the heap: one plain copy left on purpose is found exactly once.
TEST_F(MemoryCanary, ScanFindsAPlainCopyOnTheHeap) {
  canaries.add("planted", "Planted");
  auto planted = std::make_unique<std::string>(canaries.text(0).view());
  canaries.toggle_mask();
  const MemoryScan scan = scan_writable_memory(0, canaries);
  canaries.toggle_mask();
  ASSERT_EQ(scan.failure, "");
  EXPECT_EQ(scan.copies, std::vector<std::size_t>{1});
  crypto::secure_wipe(planted->data(), planted->size());
}

}  // namespace
}  // namespace vault::test
