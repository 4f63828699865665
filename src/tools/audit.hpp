// audit.hpp — the security audit of the vault's logins (shared, weak and stale passwords,
// missing TOTP) summed into a score and a grade, and its JSON reply. Reads only; stateless
// and thread-safe over borrowed items. Linear in the number of items: shared passwords are
// found by hashing, never by comparing pairs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/item.hpp"
#include "core/secret_string.hpp"

namespace vault::tools {

inline constexpr std::int64_t STALE_AFTER_MS = 7'776'000'000;  // 90 days
inline constexpr std::int64_t DAY_MS = 86'400'000;

struct ReusedGroup {
  std::uint64_t count = 0;
  std::vector<std::string> item_ids;
  std::vector<core::SecretString> item_titles;
};

struct WeakPassword {
  std::string item_id;
  core::SecretString item_title;
  std::uint8_t score = 0;
  std::vector<std::string> reasons;
};

struct StalePassword {
  std::string item_id;
  core::SecretString item_title;
  std::uint64_t age_days = 0;
};

struct MissingTotp {
  std::string item_id;
  core::SecretString item_title;
};

struct AuditReport {
  std::uint64_t total_items = 0;
  std::uint64_t total_passwords = 0;
  std::uint8_t overall_score = 100;
  std::string grade;
  std::vector<ReusedGroup> reused_groups;
  std::vector<WeakPassword> weak_passwords;
  std::vector<StalePassword> stale_passwords;
  std::vector<MissingTotp> missing_totp;
};

// `items` in stored order; `now_ms` is the wall clock in milliseconds since the Unix epoch.
[[nodiscard]] AuditReport build_audit_report(std::span<const core::Item> items, std::int64_t now_ms);

// The penalty of `count` findings among `total` logins at `weight`, in single precision,
// rounded half away from zero. Exposed for its rounding, which the score depends on.
[[nodiscard]] std::int32_t audit_penalty(std::uint64_t count, std::uint64_t total, std::uint32_t weight);
[[nodiscard]] std::string_view audit_grade(std::uint8_t score) noexcept;

// Compact JSON, keys in the report's field order. Carries item titles, hence the wiping string.
[[nodiscard]] core::SecretString encode_audit_report(const AuditReport& report);

}  // namespace vault::tools
