// The headless host after a whole session with recognisable texts: once it has answered lock,
// its memory (read from here, its parent) holds no copy of any of them. The driver keeps its
// own copies; only the host is scanned.
#include <string>

#include <gtest/gtest.h>

#include "shell/host_driver.hpp"
#include "support/memory_scan.hpp"
#include "support/plain_text.hpp"
#include "support/temp_dir.hpp"

namespace vault::test {
namespace {

std::string json_text(std::string_view text) {
  core::JsonWriter writer;
  writer.string(text);
  return std::string(writer.view());
}

std::string id_of(const HostReply& reply) {
  auto document = core::parse_json(reply.json);
  if (!reply.ok || !document || !document->IsObject() || !document->HasMember("id")) return {};
  return std::string(core::json_string_view((*document)["id"]));
}

TEST(HostMemoryCanary, LockLeavesNoCopyInTheHostsMemory) {
  TempDir dir;
  CanarySet canaries;
  const FlowCanaries texts(canaries);

  ProcessHost host({"--data-dir", (dir / "data").string(), "--cheap-kdf"});
  ASSERT_EQ(host.request("create_vault", "{\"password\":" + json_text(canaries.text(texts.master).view()) + "}"), OK_NULL);
  const std::string login = id_of(host.request(
      "save_item", "{\"item\":{\"kind\":\"password\",\"title\":\"Mail\",\"username\":" + json_text(plain_text(canaries.text(texts.user))) +
                       ",\"password\":" + json_text(plain_text(canaries.text(texts.hidden))) +
                       ",\"notes\":" + json_text(plain_text(canaries.text(texts.login_notes))) + "}}"));
  const std::string secret = id_of(host.request(
      "save_item", "{\"item\":{\"kind\":\"secret\",\"title\":\"Bank\",\"template\":\"bank-account\",\"fields\":["
                   "{\"key\":\"pin\",\"label\":\"PIN\",\"kind\":\"secret\",\"value\":" +
                       json_text(plain_text(canaries.text(texts.field))) + "}],\"notes\":" + json_text(plain_text(canaries.text(texts.secret_notes))) +
                       "}}"));
  const std::string other = id_of(host.request(
      "save_item", "{\"item\":{\"kind\":\"password\",\"title\":\"Shop\",\"username\":\"shopper\",\"password\":" +
                       json_text(plain_text(canaries.text(texts.copied))) + "}}"));
  ASSERT_FALSE(login.empty() || secret.empty() || other.empty());

  EXPECT_EQ(host.request("reveal_field", "{\"id\":" + json_text(secret) + ",\"field\":\"pin\"}"),
            (HostReply{true, json_text(plain_text(canaries.text(texts.field)))}));
  EXPECT_EQ(host.request("copy_field", "{\"id\":" + json_text(other) + ",\"field\":\"password\"}"),
            (HostReply{true, R"({"clearsInSeconds":20})"}));
  EXPECT_TRUE(host.request("list_items").ok);
  for (const std::string& id : {login, secret, other}) EXPECT_TRUE(host.request("get_item", "{\"id\":" + json_text(id) + "}").ok);
  ASSERT_EQ(host.request("lock"), OK_NULL);
  // Lock takes the copied password off the clipboard, since it still holds it.
  EXPECT_EQ(host.request("host.clipboard"), (HostReply{true, R"({"text":null,"marks":[]})"}));
  // A reply reaches us a moment before its worker wipes its own copies of it.
  ASSERT_EQ(host.request("host.settle"), OK_NULL);

  canaries.toggle_mask();
  const MemoryScan scan = scan_writable_memory(host.pid(), canaries);
  canaries.toggle_mask();
  // The host is our child and stays dumpable, so only a policy that forbids reading even a
  // child's memory (Yama's ptrace_scope 2 or 3, a seccomp filter) stops this.
  if (scan.denied) GTEST_SKIP() << "this system forbids reading a child's memory: " << scan.failure;
  ASSERT_EQ(scan.failure, "");
  EXPECT_GT(scan.bytes_read, 0u);
  EXPECT_EQ(scan.found(canaries), "") << "copies left in the host after lock, in " << scan.bytes_read
                                     << " bytes read from " << scan.ranges_read << " writable ranges";

  // The scan reads the host's heap: a text the user copies elsewhere sits on its clipboard.
  CanarySet planted;
  planted.add("planted", "Planted");
  ASSERT_EQ(host.request("host.clipboard_set", "{\"text\":" + json_text(plain_text(planted.text(0))) + "}"), OK_NULL);
  planted.toggle_mask();
  const MemoryScan control = scan_writable_memory(host.pid(), planted);
  planted.toggle_mask();
  EXPECT_GE(control.copies, std::vector<std::size_t>{1});
  EXPECT_EQ(host.close_and_wait(), 0);
}

}  // namespace
}  // namespace vault::test
