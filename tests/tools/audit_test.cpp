/*
 * Checks the password audit: which logins land in the reused, weak, stale and missing-TOTP lists,
 * and how those lists become a score, a grade and JSON. Most tests fill the fixture's item list,
 * run the report against a fixed clock and compare the result. The score starts at 100 and loses,
 * for each list, the share of logins in it times a weight: 35 for reuse, 40 for weak, 15 for stale
 * and 10 for missing TOTP. The last two tests call the penalty and grade functions directly.
 */
#include "tools/audit.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/plain_text.hpp"

namespace vault::tools {
namespace {

using test::plain_text;

// A fixed time in milliseconds, so ages and scores don't depend on when the test runs.
constexpr std::int64_t NOW = 1'700'000'000'000;
constexpr const char* STRONG = "Vq7!mZ2#rT9$wK4&";  // scores 4, no reasons

// A vault built up one item at a time, with predictable ids (the n-th item's last byte is n).
class AuditVault : public ::testing::Test {
 protected:
  core::Item& add(core::ItemData data, std::int64_t updated = NOW) {
    core::Item item;
    // Bytes 6 and 8 carry the version 4 and variant marks of a UUID; only the last byte tells
    // items apart, which holds for up to 255 items.
    item.id.bytes[6] = 0x40;
    item.id.bytes[8] = 0x80;
    item.id.bytes[15] = static_cast<std::uint8_t>(items_.size() + 1);
    item.created = updated;
    item.updated = updated;
    item.data = std::move(data);
    items_.push_back(std::move(item));
    // The reference points into the vector, so it is good only until the next add, which may move
    // the items.
    return items_.back();
  }
  // The defaults give a login with TOTP and an age of zero, so a test that sets only title and
  // password gets no penalty for either.
  core::Item& login(const char* title, const char* password, bool totp = true, std::int64_t updated = NOW) {
    core::Password p;
    p.title.assign(title);
    p.password.assign(password);
    if (totp) {
      p.totp.emplace();
      p.totp->secret.assign("JBSWY3DP");
    }
    return add(std::move(p), updated);
  }
  void contact() {
    core::Contact c;
    c.name.assign("Someone");
    add(std::move(c));
  }
  void secret() {
    core::Secret s;
    s.title.assign("A note");
    add(std::move(s));
  }
  // n counts from 0 while the last id byte counts from 1, so id(0) ends in 1. at() throws on an
  // index that has no item.
  std::string id(std::size_t n) const { return core::format_item_id(items_.at(n).id); }
  AuditReport audit(std::int64_t now = NOW) const { return build_audit_report(items_, now); }

  std::vector<core::Item> items_;
};

TEST_F(AuditVault, EmptyVaultIsExceptional) {
  const AuditReport report = audit();
  EXPECT_EQ(report.total_items, 0u);
  EXPECT_EQ(report.total_passwords, 0u);
  // Without logins there is nothing to subtract, although each share would be 0 / 0.
  EXPECT_EQ(report.overall_score, 100);
  EXPECT_EQ(encode_audit_report(report),
            R"j({"total_items":0,"total_passwords":0,"overall_score":100,"grade":"Exceptional",)j"
            R"j("reused_groups":[],"weak_passwords":[],"stale_passwords":[],"missing_totp":[]})j");
}

TEST_F(AuditVault, ContactsAndSecretsCountOnlyAsItems) {
  contact();
  secret();
  const AuditReport report = audit();
  EXPECT_EQ(report.total_items, 2u);
  EXPECT_EQ(report.total_passwords, 0u);
  EXPECT_EQ(report.overall_score, 100);
  EXPECT_EQ(report.grade, "Exceptional");
}

TEST_F(AuditVault, WeakLoginWithoutTotp) {
  login("Mail", "abc", false);
  contact();
  const AuditReport report = audit();
  EXPECT_EQ(report.total_items, 2u);
  EXPECT_EQ(report.total_passwords, 1u);
  // The only login is both weak and without TOTP: 100 - 40 - 10 = 50. The contact raises
  // total_items but does not dilute the shares.
  EXPECT_EQ(report.overall_score, 50);
  EXPECT_EQ(report.grade, "Needs Attention");
  // The j delimiter is needed here: the first reason contains a closing bracket followed by a
  // quote, which would end a plain raw string.
  EXPECT_EQ(encode_audit_report(report),
            R"j({"total_items":2,"total_passwords":1,"overall_score":50,"grade":"Needs Attention","reused_groups":[],)j"
            R"j("weak_passwords":[{"item_id":")j" + id(0) +
                R"j(","item_title":"Mail","score":0,"reasons":["Critically short (less than 8 characters)",)j"
                R"j("Only contains a single character class"]}],"stale_passwords":[],)j"
                R"j("missing_totp":[{"item_id":")j" + id(0) + R"j(","item_title":"Mail"}]})j");
}

TEST_F(AuditVault, SharedStrongPassword) {
  login("A", STRONG);
  login("B", STRONG);
  const AuditReport report = audit();
  ASSERT_EQ(report.reused_groups.size(), 1u);
  EXPECT_EQ(report.reused_groups[0].count, 2u);
  EXPECT_EQ(report.reused_groups[0].item_ids, (std::vector<std::string>{id(0), id(1)}));
  EXPECT_EQ(plain_text(report.reused_groups[0].item_titles), (std::vector<std::string>{"A", "B"}));
  // Both logins count as reused, not just the second one: 2/2 x 35 = 35, which leaves 65.
  EXPECT_EQ(report.overall_score, 65);
  EXPECT_EQ(report.grade, "Needs Attention");
  EXPECT_EQ(encode_audit_report(report),
            R"j({"total_items":2,"total_passwords":2,"overall_score":65,"grade":"Needs Attention",)j"
            R"j("reused_groups":[{"count":2,"item_ids":[")j" + id(0) + R"j(",")j" + id(1) +
                R"j("],"item_titles":["A","B"]}],"weak_passwords":[],"stale_passwords":[],"missing_totp":[]})j");
}

TEST_F(AuditVault, QuarterMissingTotpRoundsHalfUp) {
  login("A", STRONG);
  login("B", "Xw8@nP3^kL6*qZ1!");
  login("C", "Hj5%tR8&bN2(mV7)");
  login("D", "Yc4$eU9#gS1@pF6!", false);
  EXPECT_EQ(audit().overall_score, 97);  // 2.5 rounds to 3
  EXPECT_EQ(audit().grade, "Exceptional");
}

TEST_F(AuditVault, HalfStaleRoundsHalfUp) {
  login("A", STRONG);
  login("B", "Xw8@nP3^kL6*qZ1!", true, NOW - STALE_AFTER_MS);
  const AuditReport report = audit();
  EXPECT_EQ(report.overall_score, 92);  // 7.5 rounds to 8
  EXPECT_EQ(report.grade, "Exceptional");
}

TEST_F(AuditVault, EverythingWrongIsCriticalRisk) {
  login("A", "abc", false, 0);
  login("B", "abc", false, 0);
  const AuditReport report = audit();
  // Each share is 1, so the weights 35 + 40 + 15 + 10 use up the whole 100.
  EXPECT_EQ(report.overall_score, 0);
  EXPECT_EQ(report.grade, "Critical Risk");
  EXPECT_EQ(report.weak_passwords.size(), 2u);
  EXPECT_EQ(report.stale_passwords.size(), 2u);
  EXPECT_EQ(report.missing_totp.size(), 2u);
}

TEST_F(AuditVault, LargerGroupFirstAndEveryMemberCounted) {
  login("b1", "Bb8!xyzQWERplmn");
  login("a1", STRONG);
  login("b2", "Bb8!xyzQWERplmn");
  login("a2", STRONG);
  login("a3", STRONG);
  login("solo", "Zz1!unique-Pass9");
  const AuditReport report = audit();
  ASSERT_EQ(report.reused_groups.size(), 2u);
  EXPECT_EQ(report.reused_groups[0].count, 3u);
  // The group of three comes first although b1 was added before a1; inside a group the members
  // keep the order of the vault.
  EXPECT_EQ(report.reused_groups[0].item_ids, (std::vector<std::string>{id(1), id(3), id(4)}));
  EXPECT_EQ(report.reused_groups[1].count, 2u);
  EXPECT_EQ(plain_text(report.reused_groups[1].item_titles), (std::vector<std::string>{"b1", "b2"}));
  // R = 5 of 6: 5/6 x 35 = 29.17 -> 29.
  EXPECT_EQ(report.overall_score, 71);
}

TEST_F(AuditVault, ReuseComparesExactBytesAndSkipsEmptyPasswords) {
  login("A", STRONG);
  login("B", "vq7!mZ2#rT9$wK4&");  // differs only in letter case
  login("C", "Vq7!mZ2#rT9$wK4& ");  // trailing space
  login("D", "");
  login("E", "");
  const AuditReport report = audit();
  EXPECT_TRUE(report.reused_groups.empty());
  ASSERT_EQ(report.weak_passwords.size(), 2u);
  // D is the first weak login, so the near copies B and C pass as strong and the empty passwords
  // count as weak without forming a group.
  EXPECT_EQ(report.weak_passwords[0].item_id, id(3));
  EXPECT_EQ(report.weak_passwords[0].reasons, (std::vector<std::string>{"Password is empty"}));
}

TEST_F(AuditVault, StaleFromExactlyNinetyDays) {
  login("exactly", STRONG, true, NOW - STALE_AFTER_MS);
  // One millisecond short of the limit is not stale, while the login above, exactly on it, is.
  login("just under", STRONG, true, NOW - STALE_AFTER_MS + 1);
  login("future", STRONG, true, NOW + DAY_MS * 400);
  // NOW minus the smallest int64 does not fit; a wrapped result would be negative and drop this
  // login from the list.
  login("ancient", STRONG, true, std::numeric_limits<std::int64_t>::min());
  const AuditReport report = audit();
  ASSERT_EQ(report.stale_passwords.size(), 2u);
  EXPECT_EQ(plain_text(report.stale_passwords[0].item_title), "exactly");
  EXPECT_EQ(report.stale_passwords[0].age_days, 90u);
  // The list keeps the vault's order: the far older login still comes second.
  EXPECT_EQ(report.stale_passwords[1].item_id, id(3));
  // The age saturates instead of overflowing.
  EXPECT_EQ(report.stale_passwords[1].age_days,
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / DAY_MS));
}

TEST_F(AuditVault, FutureAgeSaturatesToNotStale) {
  // Here the age falls below the int64 range, the opposite end from the ancient login above.
  login("far future", STRONG, true, std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(audit(std::numeric_limits<std::int64_t>::min()).stale_passwords.empty());
}

TEST_F(AuditVault, TitlesTrimmedOrUntitledInEveryList) {
  // All three logins are old, weak, shared and without TOTP, so each title shows up in all four
  // lists at the same index.
  login("", "abc", false, 0);
  // U+3000 is a wide space outside ASCII, so trimming has to know more than ASCII blanks.
  login(" \u3000 ", "abc", false, 0);
  login("  Bank  ", "abc", false, 0);
  const AuditReport report = audit();
  const std::vector<std::string> expected{"Untitled", "Untitled", "Bank"};
  ASSERT_EQ(report.reused_groups.size(), 1u);
  EXPECT_EQ(plain_text(report.reused_groups[0].item_titles), expected);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(report.weak_passwords[i].item_title, expected[i]);
    EXPECT_EQ(report.stale_passwords[i].item_title, expected[i]);
    EXPECT_EQ(report.missing_totp[i].item_title, expected[i]);
  }
}

TEST(AuditScore, PenaltiesInSinglePrecisionRoundHalfAwayFromZero) {
  EXPECT_EQ(audit_penalty(1, 4, 10), 3);
  // 1/2 x 15 = 7.5 goes up to 8; below, 1/3 x 35 = 11.67 goes to 12.
  EXPECT_EQ(audit_penalty(1, 2, 15), 8);
  EXPECT_EQ(audit_penalty(1, 3, 35), 12);
  EXPECT_EQ(audit_penalty(2, 2, 40), 40);
  EXPECT_EQ(audit_penalty(0, 7, 40), 0);
  // 47/70 x 35 is 23.5 in single precision (double precision gives 23.4999...).
  EXPECT_EQ(audit_penalty(47, 70, 35), 24);
  EXPECT_EQ(audit_penalty(0, 0, 35), 0);  // not a number
}

TEST(AuditScore, GradeBoundaries) {
  EXPECT_EQ(audit_grade(100), "Exceptional");
  // Each grade is tried at both ends of its band; the bands start at 90, 70, 45 and 0.
  EXPECT_EQ(audit_grade(90), "Exceptional");
  EXPECT_EQ(audit_grade(89), "Good");
  EXPECT_EQ(audit_grade(70), "Good");
  EXPECT_EQ(audit_grade(69), "Needs Attention");
  EXPECT_EQ(audit_grade(45), "Needs Attention");
  EXPECT_EQ(audit_grade(44), "Critical Risk");
  EXPECT_EQ(audit_grade(0), "Critical Risk");
}

}  // namespace
}  // namespace vault::tools
