import { describe, expect, it } from "vitest";
import type { AuditReport } from "../api/types";
import { findingsHeader, metricOf } from "./audit-tabs";

const EMPTY: AuditReport = {
  total_items: 0,
  total_passwords: 0,
  overall_score: 100,
  grade: "Exceptional",
  reused_groups: [],
  weak_passwords: [],
  stale_passwords: [],
  missing_totp: [],
};

const FOUND: AuditReport = {
  ...EMPTY,
  reused_groups: [
    { count: 3, item_ids: ["a", "b", "c"], item_titles: ["A", "B", "C"] },
    { count: 2, item_ids: ["d", "e"], item_titles: ["D", "E"] },
  ],
  weak_passwords: [{ item_id: "w", item_title: "W", score: 10, reasons: ["Too short"] }],
  stale_passwords: [{ item_id: "s", item_title: "S", age_days: 120 }],
  missing_totp: [{ item_id: "m", item_title: "M" }],
};

describe("metric cards", () => {
  it.each([
    ["reused", "Reused Passwords", "No duplicates found", 2, "warn-icon", "5 items affected"],
    ["weak", "Weak Passwords", "All passwords strong", 1, "danger-icon", "Low entropy / short length"],
    ["stale", "Stale Passwords", "Recently maintained", 1, "warn-icon", "> 90 days unchanged"],
    ["2fa", "Missing 2FA", "All logins protected", 1, "info-icon", "Without TOTP token"],
  ] as const)("%s", (tab, label, cleanHint, count, alarm, foundHint) => {
    expect(metricOf(EMPTY, tab)).toMatchObject({ label, count: 0, glyphClass: "ok-icon", hint: cleanHint });
    expect(metricOf(FOUND, tab)).toMatchObject({ label, count, glyphClass: alarm, hint: foundHint });
  });
});

describe("findings headers keep the plural", () => {
  const one: AuditReport = {
    ...EMPTY,
    reused_groups: FOUND.reused_groups.slice(0, 1),
    weak_passwords: FOUND.weak_passwords,
    stale_passwords: FOUND.stale_passwords,
    missing_totp: FOUND.missing_totp,
  };
  it.each([
    ["reused", "Reused Passwords (1 groups)"],
    ["weak", "Weak Passwords (1 items)"],
    ["stale", "Stale Passwords (1 items)"],
    ["2fa", "Logins Missing 2FA (1 items)"],
  ] as const)("%s", (tab, title) => {
    expect(findingsHeader(one, tab).title).toBe(title);
  });
});
