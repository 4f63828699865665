/*
 * One pass over the items collects four kinds of findings about logins, then their counts are
 * turned into a score from 0 to 100 and a grade. A login can appear in several lists at once, and
 * each finding carries its own id and title. The encoder takes the finished report and writes it
 * as JSON without recomputing anything.
 */
#include "tools/audit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "core/json.hpp"
#include "core/unicode.hpp"
#include "tools/strength.hpp"

namespace vault::tools {

namespace {
// The four weights sum to 100, so a vault whose every login is reused, weak, stale and without
// TOTP ends at a score of 0.
constexpr std::uint32_t REUSE_WEIGHT = 35;
constexpr std::uint32_t WEAK_WEIGHT = 40;
constexpr std::uint32_t STALE_WEIGHT = 15;
constexpr std::uint32_t MISSING_TOTP_WEIGHT = 10;
constexpr std::uint8_t WEAK_SCORE_AT_MOST = 1;

// A title that is empty or only whitespace is reported as "Untitled", so a finding still has
// something to show.
core::SecretString report_title(const core::SecretString& title) {
  const std::string_view trimmed = core::trim_whitespace(title.view());
  return core::SecretString(trimmed.empty() ? std::string_view("Untitled") : trimmed);
}

// Subtraction can overflow upwards only when b is negative and downwards only when b is positive,
// so the sign of b alone picks the limit. An extreme `updated` value therefore gives a very large
// or very small age instead of undefined behaviour.
std::int64_t saturating_sub(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t out = 0;
  if (__builtin_sub_overflow(a, b, &out)) {
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}
}  // namespace

// One finding among two logins at weight 35 gives 17.5, which rounds to 18. With a total of 0, a
// count of 0 divides to NaN and yields 0, while a larger count gives infinity and yields the int32
// maximum.
std::int32_t audit_penalty(std::uint64_t count, std::uint64_t total, std::uint32_t weight) {
  const float share = static_cast<float>(count) / static_cast<float>(total);
  const float rounded = std::round(share * static_cast<float>(weight));
  if (std::isnan(rounded)) return 0;
  // The int32 maximum becomes 2^31 as a float, so the test has to be >= to keep 2^31 itself out of
  // the cast below.
  if (rounded >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (rounded <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(rounded);
}

std::string_view audit_grade(std::uint8_t score) noexcept {
  if (score >= 90) return "Exceptional";
  if (score >= 70) return "Good";
  if (score >= 45) return "Needs Attention";
  return "Critical Risk";
}

AuditReport build_audit_report(std::span<const core::Item> items, std::int64_t now_ms) {
  AuditReport report;
  report.total_items = items.size();

  // Groups by exact password bytes; the keys borrow the items' own text, nothing is copied.
  std::vector<ReusedGroup> groups;
  // Maps to an index into `groups`, not a pointer, because the vector may move its elements as it
  // grows.
  std::unordered_map<std::string_view, std::size_t> group_of;

  for (const core::Item& item : items) {
    const auto* login = std::get_if<core::Password>(&item.data);
    if (login == nullptr) continue;
    ++report.total_passwords;
    const std::string id = core::format_item_id(item.id);
    const core::SecretString title = report_title(login->title);

    // Logins with an empty password are not grouped, so they never count as sharing one; they
    // still go through the other checks.
    if (!login->password.empty()) {
      // groups.size() is the index the new group is about to get, so the emplace_back must follow
      // before anything else is added to `groups`.
      const auto [slot, inserted] = group_of.try_emplace(login->password.view(), groups.size());
      if (inserted) groups.emplace_back();
      ReusedGroup& group = groups[slot->second];
      ++group.count;
      // Ids and titles are appended together, so the same position in both lists means the same
      // login.
      group.item_ids.push_back(id);
      group.item_titles.push_back(title);
    }

    PasswordStrength strength = password_strength(login->password.view());
    if (strength.score <= WEAK_SCORE_AT_MOST) {
      report.weak_passwords.push_back(WeakPassword{id, title, strength.score, std::move(strength.reasons)});
    }

    const std::int64_t age_ms = saturating_sub(now_ms, item.updated);
    // A login last updated exactly 90 days ago is already stale. One with a time in the future has
    // a negative age and is skipped, so the cast to unsigned sees only positive values.
    if (age_ms >= STALE_AFTER_MS) {
      report.stale_passwords.push_back(StalePassword{id, title, static_cast<std::uint64_t>(age_ms / DAY_MS)});
    }

    if (!login->totp.has_value()) report.missing_totp.push_back(MissingTotp{id, title});
  }

  for (ReusedGroup& group : groups) {
    if (group.count >= 2) report.reused_groups.push_back(std::move(group));
  }
  // The largest group comes first; groups of equal size keep the order in which their passwords
  // first appeared among the items.
  std::stable_sort(report.reused_groups.begin(), report.reused_groups.end(),
                   [](const ReusedGroup& a, const ReusedGroup& b) { return a.count > b.count; });

  // With no logins there is nothing to divide by, and the score is full.
  if (report.total_passwords == 0) {
    report.overall_score = 100;
  } else {
    std::uint64_t reused = 0;
    // Counts logins, not groups: three logins sharing one password add 3.
    for (const ReusedGroup& group : report.reused_groups) reused += group.count;
    const std::uint64_t total = report.total_passwords;
    // Each penalty is rounded on its own before summing. With 4 logins, of which 2 share a
    // password, 1 is weak, 1 is stale and 3 lack TOTP, the penalties are 18, 10, 4 and 8; the
    // score is 60, "Needs Attention".
    const std::int64_t penalties = std::int64_t{audit_penalty(reused, total, REUSE_WEIGHT)} +
                                   audit_penalty(report.weak_passwords.size(), total, WEAK_WEIGHT) +
                                   audit_penalty(report.stale_passwords.size(), total, STALE_WEIGHT) +
                                   audit_penalty(report.missing_totp.size(), total, MISSING_TOTP_WEIGHT);
    report.overall_score = static_cast<std::uint8_t>(std::clamp<std::int64_t>(100 - penalties, 0, 100));
  }
  report.grade = std::string(audit_grade(report.overall_score));
  return report;
}

namespace {
// Writes into the object the caller has already opened and leaves it open for further members.
void write_id_and_title(core::JsonWriter& writer, const std::string& id, const core::SecretString& title) {
  writer.member("item_id", id);
  writer.member("item_title", title);
}
}  // namespace

core::SecretString encode_audit_report(const AuditReport& report) {
  core::JsonWriter writer(1024);
  writer.start_object();
  writer.member_uint("total_items", report.total_items);
  writer.member_uint("total_passwords", report.total_passwords);
  writer.member_uint("overall_score", report.overall_score);
  writer.member("grade", report.grade);

  writer.key("reused_groups");
  writer.start_array();
  for (const ReusedGroup& group : report.reused_groups) {
    writer.start_object();
    writer.member_uint("count", group.count);
    writer.key("item_ids");
    writer.start_array();
    for (const std::string& id : group.item_ids) writer.string(id);
    writer.end_array();
    writer.key("item_titles");
    writer.start_array();
    for (const core::SecretString& title : group.item_titles) writer.string(title.view());
    writer.end_array();
    writer.end_object();
  }
  writer.end_array();

  writer.key("weak_passwords");
  writer.start_array();
  for (const WeakPassword& weak : report.weak_passwords) {
    writer.start_object();
    write_id_and_title(writer, weak.item_id, weak.item_title);
    writer.member_uint("score", weak.score);
    writer.key("reasons");
    writer.start_array();
    for (const std::string& reason : weak.reasons) writer.string(reason);
    writer.end_array();
    writer.end_object();
  }
  writer.end_array();

  writer.key("stale_passwords");
  writer.start_array();
  for (const StalePassword& stale : report.stale_passwords) {
    writer.start_object();
    write_id_and_title(writer, stale.item_id, stale.item_title);
    writer.member_uint("age_days", stale.age_days);
    writer.end_object();
  }
  writer.end_array();

  writer.key("missing_totp");
  writer.start_array();
  for (const MissingTotp& missing : report.missing_totp) {
    writer.start_object();
    write_id_and_title(writer, missing.item_id, missing.item_title);
    writer.end_object();
  }
  writer.end_array();

  writer.end_object();
  return writer.take_secret();
}

}  // namespace vault::tools
