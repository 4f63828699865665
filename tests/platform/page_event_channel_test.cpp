/*
 * Exercises the channel through which a page collects events by asking for them: deliver queues
 * events the page has subscribed to, and wait leaves a reply that is answered with the whole queue
 * as one JSON batch once there is something to send. FakeReply writes the fate of each reply into
 * ReplyLog, so the tests can compare order, content and replies destroyed without an answer. One
 * wait earns at most one answer, and reset forgets the old document.
 */
#include "platform/page_event_channel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vault::platform {
namespace {

// Stands for the window system's reply object: records what it was sent and whether it was
// dropped, so a test sees answers, their order and the ones never given.
struct ReplyLog {
  std::vector<std::string> sent;  // per reply, in order of sending: "<reply name>: <envelope>"
  std::vector<std::string> dropped_unsent;
};

// The channel owns each reply, so its destruction shows when the channel let go of it. Only a
// reply that was never answered is logged as dropped.
class FakeReply final : public PageReplySink {
 public:
  FakeReply(ReplyLog& log, std::string name) : log_(log), name_(std::move(name)) {}
  ~FakeReply() override {
    if (!answered_) log_.dropped_unsent.push_back(name_);
  }
  void send(const core::SecretString& envelope) override {
    // A second answer fails the test but is still logged, so the comparison that follows shows it
    // too.
    EXPECT_FALSE(answered_) << name_ << " answered twice";
    answered_ = true;
    log_.sent.push_back(name_ + ": " + std::string(envelope.view()));
  }

 private:
  ReplyLog& log_;
  std::string name_;
  bool answered_ = false;
};

constexpr const char* LOCKED = "vault://locked";

class PageEventChannelTest : public ::testing::Test {
 protected:
  void wait(const std::string& name) { channel.wait(std::make_unique<FakeReply>(log, name)); }

  ReplyLog log;  // outlives the channel, whose waiter writes to it when dropped
  PageEventChannel channel;
};

TEST_F(PageEventChannelTest, QueuedEventsGoAsOneBatchWhenThePageAsks) {
  (void)channel.subscribe(LOCKED);
  channel.deliver(LOCKED, "null");
  channel.deliver(LOCKED, "null");
  // Without a waiting reply, delivering must only queue.
  EXPECT_TRUE(log.sent.empty());
  wait("poll");
  EXPECT_EQ(log.sent, (std::vector<std::string>{
                          R"(poll: {"ok":true,"value":[{"event":"vault://locked","payload":null},)"
                          R"({"event":"vault://locked","payload":null}]})"}));
  // The batch emptied the queue: the next wait stays open.
  wait("second");
  EXPECT_EQ(log.sent.size(), 1u);
}

TEST_F(PageEventChannelTest, AWaitingPageGetsAnEventAtOnceAndMustAskAgain) {
  (void)channel.subscribe(LOCKED);
  wait("poll");
  channel.deliver(LOCKED, "null");
  // The first event used up the waiting reply, so this one stays queued until the page asks again.
  channel.deliver(LOCKED, "{\"n\":2}");
  EXPECT_EQ(log.sent,
            (std::vector<std::string>{R"(poll: {"ok":true,"value":[{"event":"vault://locked","payload":null}]})"}));
  wait("again");
  EXPECT_EQ(log.sent.back(), R"(again: {"ok":true,"value":[{"event":"vault://locked","payload":{"n":2}}]})");
}

TEST_F(PageEventChannelTest, ASecondWaitAnswersTheFirstWithTheEmptyBatch) {
  wait("first");
  wait("second");
  // The first reply is answered with an empty batch and not dropped, so the page's older request
  // still completes.
  EXPECT_EQ(log.sent, (std::vector<std::string>{R"(first: {"ok":true,"value":[]})"}));
  EXPECT_TRUE(log.dropped_unsent.empty());
}

TEST_F(PageEventChannelTest, OnlyEventsThePageListensForAreQueued) {
  // Ids come from one counter for all names, so `kept` is 1 and `other` is 2. Ending a
  // subscription takes a name and an id that belong together.
  const double kept = channel.subscribe(LOCKED);
  const double other = channel.subscribe("other");
  channel.unsubscribe("other", other);
  channel.unsubscribe(LOCKED, kept + 100);  // no such id: the subscription stays
  channel.unsubscribe("other", kept);       // the id of another event's subscription
  channel.deliver("other", "1");
  channel.deliver("never-subscribed", "2");
  channel.deliver(LOCKED, "3");
  wait("poll");
  EXPECT_EQ(log.sent,
            (std::vector<std::string>{R"(poll: {"ok":true,"value":[{"event":"vault://locked","payload":3}]})"}));
}

TEST_F(PageEventChannelTest, AnEndedSubscriptionHearsNothing) {
  const double id = channel.subscribe(LOCKED);
  channel.unsubscribe(LOCKED, id);
  channel.deliver(LOCKED, "null");
  // This reply stays open until the fixture ends, because the event was refused on delivery and
  // never queued.
  wait("poll");
  EXPECT_TRUE(log.sent.empty());
}

TEST_F(PageEventChannelTest, IdsCountUpAndAreNeverReusedEvenAfterANewDocument) {
  EXPECT_EQ(channel.subscribe(LOCKED), 1);
  EXPECT_EQ(channel.subscribe(LOCKED), 2);
  channel.unsubscribe(LOCKED, 2);
  EXPECT_EQ(channel.subscribe("other"), 3);
  // Neither an ended subscription nor a reset gives an id back, so an id left over from the old
  // document cannot match a subscription of the new one.
  channel.reset();
  EXPECT_EQ(channel.subscribe(LOCKED), 4);
}

TEST_F(PageEventChannelTest, TheQueueKeepsTheLatestEventsUpToItsLimit) {
  (void)channel.subscribe(LOCKED);
  // Six events more than fit, with their numbers as payloads: 0 to 5 are pushed out and the batch
  // starts at 6.
  const std::size_t delivered = EVENT_QUEUE_LIMIT + 6;
  for (std::size_t i = 0; i < delivered; ++i) channel.deliver(LOCKED, std::to_string(i));
  wait("poll");
  std::string expected = R"(poll: {"ok":true,"value":[)";
  for (std::size_t i = delivered - EVENT_QUEUE_LIMIT; i < delivered; ++i) {
    if (i > delivered - EVENT_QUEUE_LIMIT) expected += ",";
    expected += R"({"event":"vault://locked","payload":)" + std::to_string(i) + "}";
  }
  expected += "]}";
  EXPECT_EQ(log.sent, std::vector<std::string>{expected});
}

TEST_F(PageEventChannelTest, ANewDocumentForgetsSubscriptionsQueueAndWaiter) {
  (void)channel.subscribe(LOCKED);
  channel.deliver(LOCKED, "null");
  channel.reset();
  // No reply was waiting, so the queued event is discarded and not sent.
  EXPECT_TRUE(log.sent.empty());
  wait("old document");
  channel.reset();
  // The old document's message is dropped, never answered.
  EXPECT_EQ(log.dropped_unsent, std::vector<std::string>{"old document"});
  // The subscription went with the old document, so this event is not queued and the new reply
  // stays open.
  channel.deliver(LOCKED, "null");
  wait("new document");
  EXPECT_TRUE(log.sent.empty());
}

TEST_F(PageEventChannelTest, EventNamesAreQuotedAsJson) {
  // The name is a"b\c; in the batch its quote and its backslash each need a backslash before them.
  const std::string name = "a\"b\\c";
  (void)channel.subscribe(name);
  channel.deliver(name, "null");
  wait("poll");
  EXPECT_EQ(log.sent, (std::vector<std::string>{R"(poll: {"ok":true,"value":[{"event":"a\"b\\c","payload":null}]})"}));
}

}  // namespace
}  // namespace vault::platform
