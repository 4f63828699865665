// audit-tabs.ts — the four kinds of audit finding as the dashboard shows them: each one's metric
// card (count, glyph, hint) and findings header. Pure; the report's values pass unformatted.
import type { AuditReport } from "../api/types";
import type { IconName } from "../icons";

export type AuditTab = "reused" | "weak" | "stale" | "2fa";

export const AUDIT_TABS: AuditTab[] = ["reused", "weak", "stale", "2fa"];

export type GlyphClass = "warn-icon" | "danger-icon" | "info-icon" | "ok-icon";

export interface Metric {
  tab: AuditTab;
  label: string;
  count: number;
  glyph: IconName;
  glyphClass: GlyphClass;
  hint: string;
}

export interface FindingsHeader {
  title: string;
  caption: string;
  cleanText: string;
}

const METRIC_LOOK: Record<AuditTab, { label: string; glyph: IconName; alarm: GlyphClass; clean: string; found: string }> = {
  reused: { label: "Reused Passwords", glyph: "triangleAlert", alarm: "warn-icon", clean: "No duplicates found", found: "" },
  weak: { label: "Weak Passwords", glyph: "shieldAlert", alarm: "danger-icon", clean: "All passwords strong", found: "Low entropy / short length" },
  stale: { label: "Stale Passwords", glyph: "clock", alarm: "warn-icon", clean: "Recently maintained", found: "> 90 days unchanged" },
  "2fa": { label: "Missing 2FA", glyph: "keyRound", alarm: "info-icon", clean: "All logins protected", found: "Without TOTP token" },
};

export function findingCount(report: AuditReport, tab: AuditTab): number {
  switch (tab) {
    case "reused":
      return report.reused_groups.length;
    case "weak":
      return report.weak_passwords.length;
    case "stale":
      return report.stale_passwords.length;
    case "2fa":
      return report.missing_totp.length;
  }
}

export function metricOf(report: AuditReport, tab: AuditTab): Metric {
  const look = METRIC_LOOK[tab];
  const count = findingCount(report, tab);
  let hint = count === 0 ? look.clean : look.found;
  if (tab === "reused" && count > 0) {
    const affected = report.reused_groups.reduce((sum, group) => sum + group.count, 0);
    hint = `${affected} items affected`;
  }
  return { tab, label: look.label, count, glyph: look.glyph, glyphClass: count > 0 ? look.alarm : "ok-icon", hint };
}

// No singular forms: "(1 groups)" is the dashboard's wording.
export function findingsHeader(report: AuditReport, tab: AuditTab): FindingsHeader {
  const n = findingCount(report, tab);
  switch (tab) {
    case "reused":
      return {
        title: `Reused Passwords (${n} groups)`,
        caption: "Reusing identical passwords across services allows a breach on one site to compromise others.",
        cleanText: "Excellent! No reused passwords detected across your vault.",
      };
    case "weak":
      return {
        title: `Weak Passwords (${n} items)`,
        caption: "Passwords with insufficient length, predictable dictionary patterns, or limited character sets.",
        cleanText: "All passwords meet high-entropy complexity requirements!",
      };
    case "stale":
      return {
        title: `Stale Passwords (${n} items)`,
        caption: "Credentials not updated in more than 90 days.",
        cleanText: "All passwords have been updated recently.",
      };
    case "2fa":
      return {
        title: `Logins Missing 2FA (${n} items)`,
        caption: "Account credentials that rely exclusively on single-factor passwords.",
        cleanText: "All logins are secured with native Two-Factor Authentication!",
      };
  }
}
