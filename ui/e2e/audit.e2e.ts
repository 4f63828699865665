// The audit dashboard: the score's band, the metric cards as tabs, the findings and their ways to
// the items, re-scans and failures.
import type { Page } from "@playwright/test";
import type { AuditReport, ItemInput } from "../src/lib/api/types";
import { test, expect, DEFAULT_PASSWORD, type Host, type Seed } from "./fixtures";

// Each test starts its own host and vault; a loaded machine needs more than the default.
test.describe.configure({ timeout: 90_000 });

const EMPTY_REPORT: AuditReport = {
  total_items: 0,
  total_passwords: 0,
  overall_score: 100,
  grade: "Exceptional",
  reused_groups: [],
  weak_passwords: [],
  stale_passwords: [],
  missing_totp: [],
};

const HIGH = "Your vault security meets high-grade protection standards.";
const MEDIUM = "Found credentials that could be hardened against automated attacks.";
const LOW = "Immediate action recommended to eliminate compromised or duplicate passwords.";
const GREEN = "rgb(16, 185, 129)";
const AMBER = "rgb(245, 158, 11)";
const RED = "rgb(239, 68, 68)";

function login(title: string, password: string): ItemInput {
  return { kind: "password", title, username: `${title.toLowerCase().replace(/ /g, ".")}@example.com`, password };
}

/** One stale login (100 days old), groups of 3 and 2 sharing passwords, one weak password. */
async function seedFindings(seed: Seed, host: Host) {
  await seed.items([login("Old Mail", "Tr0ub4dor&3-Horse-Staple!x")]);
  await host.advance(100 * 86_400);
  await host.call("unlock", { password: DEFAULT_PASSWORD });
  return seed.items([
    login("Shop A", "Shared-Pass-2024!xyzQ"),
    login("Shop B", "Shared-Pass-2024!xyzQ"),
    login("Shop C", "Shared-Pass-2024!xyzQ"),
    login("Bank X", "Other-Shared-99!abcDEF"),
    login("Bank Y", "Other-Shared-99!abcDEF"),
    login("Weak One", "abc"),
  ]);
}

async function openAudit(page: Page) {
  await page.getByRole("button", { name: "Security Audit", exact: true }).click();
  await expect(page.locator(".audit-dashboard")).toBeVisible();
}

const dashboard = (page: Page) => page.locator(".audit-dashboard");
const metric = (page: Page, label: string) => page.locator(".metric-card", { hasText: label });
const rescan = (page: Page) => page.locator(".audit-top-bar").getByRole("button");
const editItemButton = (page: Page, title: string) =>
  page.locator(".finding-group-card").first().locator(".item-link-row", { hasText: title }).getByRole("button", { name: "Edit Item" });

test("the score's band colours the ring, the number and the grade as received, with its sentence", async ({ app, seed }) => {
  await seed.create();
  await app.open();
  const cases = [
    { score: 100, grade: "Exceptional", colour: GREEN, sentence: HIGH },
    { score: 85, grade: "Good", colour: GREEN, sentence: HIGH },
    { score: 84, grade: "Good", colour: AMBER, sentence: MEDIUM },
    { score: 60, grade: "Needs Attention", colour: AMBER, sentence: MEDIUM },
    { score: 59, grade: "Needs Attention", colour: RED, sentence: LOW },
    { score: 50, grade: "Needs Attention", colour: RED, sentence: LOW },
  ] as const;
  for (const { score, grade, colour, sentence } of cases) {
    app.answer("audit_vault", { ok: { ...EMPTY_REPORT, overall_score: score, grade, total_passwords: 7, total_items: 12 } });
    await openAudit(app.page);
    const page = app.page;
    await expect(page.locator(".score-num")).toHaveText(String(score));
    await expect(page.locator(".score-denom")).toHaveText("/ 100");
    await expect(page.locator(".score-num")).toHaveCSS("color", colour);
    await expect(page.locator(".score-circle")).toHaveCSS("border-top-color", colour);
    await expect(page.locator(".score-grade")).toHaveText(grade);
    await expect(page.locator(".score-grade")).toHaveCSS("color", colour);
    await expect(page.locator(".score-summary")).toHaveText(`Audited 7 logins across 12 total vault items. ${sentence}`);
    // Off and on again: a fresh dashboard and a fresh audit each time.
    await page.getByRole("button", { name: "Vault Items", exact: true }).click();
    await expect(dashboard(page)).toHaveCount(0);
  }
  expect(app.calls("audit_vault")).toHaveLength(cases.length);
});

test("an empty vault: Exceptional, every count zero with its hint and every tab clean", async ({ app, seed }) => {
  await seed.create();
  await app.open();
  await openAudit(app.page);
  const page = app.page;
  await expect(page.locator(".score-grade")).toHaveText("Exceptional");
  await expect(page.locator(".score-summary")).toHaveText(`Audited 0 logins across 0 total vault items. ${HIGH}`);
  const tabs = [
    { label: "Reused Passwords", hint: "No duplicates found", title: "Reused Passwords (0 groups)", clean: "Excellent! No reused passwords detected across your vault." },
    { label: "Weak Passwords", hint: "All passwords strong", title: "Weak Passwords (0 items)", clean: "All passwords meet high-entropy complexity requirements!" },
    { label: "Stale Passwords", hint: "Recently maintained", title: "Stale Passwords (0 items)", clean: "All passwords have been updated recently." },
    { label: "Missing 2FA", hint: "All logins protected", title: "Logins Missing 2FA (0 items)", clean: "All logins are secured with native Two-Factor Authentication!" },
  ];
  await expect(page.locator(".metric-card.active")).toContainText("Reused Passwords");
  for (const { label, hint, title, clean } of tabs) {
    const card = metric(page, label);
    await expect(card.locator(".metric-count")).toHaveText("0");
    await expect(card.locator(".metric-hint")).toHaveText(hint);
    await expect(card.locator("svg.ok-icon")).toHaveCount(1);
    await card.click();
    await expect(card).toHaveClass(/active/);
    await expect(page.locator(".findings-title")).toHaveText(title);
    await expect(page.locator(".clean-state")).toHaveText(clean);
  }
  expect(app.calls("audit_vault")).toHaveLength(1);
});

test("findings of a real audit, in the order received, and their ways to the items", async ({ app, seed, host }) => {
  const items = await seedFindings(seed, host);
  const idOf = (title: string) => items.find((item) => item.title === title)!.id;
  await app.open();
  const page = app.page;
  await openAudit(page);

  await expect(metric(page, "Reused Passwords").locator(".metric-count")).toHaveText("2");
  await expect(metric(page, "Reused Passwords").locator(".metric-hint")).toHaveText("5 items affected");
  await expect(page.locator(".findings-title")).toHaveText("Reused Passwords (2 groups)");
  await expect(page.locator(".group-badge")).toHaveText(["Group #1: Used across 3 accounts", "Group #2: Used across 2 accounts"]);
  await expect(page.locator(".finding-group-card").first().locator(".item-title")).toHaveText(["Shop A", "Shop B", "Shop C"]);

  await metric(page, "Weak Passwords").click();
  await expect(page.locator(".findings-title")).toHaveText("Weak Passwords (1 items)");
  await expect(page.locator(".finding-card .finding-title")).toHaveText("Weak One");
  await expect(page.locator(".reason-list li")).toHaveText([
    "Critically short (less than 8 characters)",
    "Only contains a single character class",
  ]);
  await expect(page.getByRole("button", { name: "Harden Password" })).toBeVisible();

  await metric(page, "Stale Passwords").click();
  await expect(page.locator(".findings-title")).toHaveText("Stale Passwords (1 items)");
  await expect(page.locator(".finding-card")).toContainText("Last updated 100 days ago");
  await expect(metric(page, "Stale Passwords").locator(".metric-hint")).toHaveText("> 90 days unchanged");

  await metric(page, "Missing 2FA").click();
  await expect(page.locator(".findings-title")).toHaveText("Logins Missing 2FA (7 items)");
  await expect(page.getByRole("button", { name: "Enable 2FA" })).toHaveCount(7);

  // "Review" opens the stale item's detail and leaves the audit view.
  await metric(page, "Stale Passwords").click();
  await page.getByRole("button", { name: "Review" }).click();
  await expect(dashboard(page)).toHaveCount(0);
  await expect(page.locator(".detail-heading")).toHaveText("Old Mail");
  await expect(page.locator(`.item-row[data-id="${idOf("Old Mail")}"]`)).toHaveAttribute("aria-selected", "true");

  // Back again: a new audit, on the reused tab; "Edit Item" opens that row's item, as the
  // other buttons do: its detail, not the editor.
  await openAudit(page);
  await expect(page.locator(".metric-card.active")).toContainText("Reused Passwords");
  await editItemButton(page, "Shop B").click();
  await expect(dashboard(page)).toHaveCount(0);
  await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Shop B");
  await expect(page.locator("form.edit-pane-form")).toHaveCount(0);
  await expect(page.locator(`.item-row[data-id="${idOf("Shop B")}"]`)).toHaveAttribute("aria-selected", "true");
  expect(app.calls("audit_vault")).toHaveLength(2);
});

test('"Edit Item" on the item being edited asks before it drops the typed changes', async ({ app, seed, host }) => {
  await seedFindings(seed, host);
  await app.open();
  const page = app.page;
  await page.locator(".item-row", { hasText: "Shop B" }).click();
  await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Shop B");
  await page.locator(".detail-pane").getByRole("button", { name: "Edit", exact: true }).click();
  await page.locator("#form-password").fill("Typed-But-Not-Saved-42!");
  await openAudit(page);
  await editItemButton(page, "Shop B").click();

  const question = page.getByRole("dialog", { name: "Discard Changes?" });
  await expect(question).toBeVisible();
  await question.getByRole("button", { name: "Keep Editing" }).click();
  await expect(question).toBeHidden();
  await expect(dashboard(page)).toHaveCount(0);
  await expect(page.locator("#form-title")).toHaveValue("Shop B");
  await expect(page.locator("#form-password")).toHaveValue("Typed-But-Not-Saved-42!");
  expect(app.calls("save_item")).toHaveLength(0);
});

test("a re-scan keeps the tab and the report on screen while it runs", async ({ app, seed, host }) => {
  await seedFindings(seed, host);
  await app.open();
  const page = app.page;
  const gate = app.gate("audit_vault");
  await openAudit(page);
  await expect(page.locator(".audit-loading")).toHaveText("Evaluating vault entropy and credential security...");
  await expect(rescan(page)).toHaveText("Auditing...");
  await expect(rescan(page)).toBeDisabled();
  gate.release(0);
  await expect(rescan(page)).toHaveText("Re-Scan Vault");
  await metric(page, "Stale Passwords").click();

  await rescan(page).click();
  await expect.poll(() => gate.count()).toBe(2);
  await expect(rescan(page)).toHaveText("Auditing...");
  await expect(rescan(page)).toBeDisabled();
  await expect(rescan(page).locator("svg.spin")).toHaveCount(1);
  await expect(page.locator(".findings-title")).toHaveText("Stale Passwords (1 items)");
  await expect(page.locator(".score-banner")).toBeVisible();
  await expect(page.locator(".audit-loading")).toHaveCount(0);
  gate.release(1);
  await expect(rescan(page)).toHaveText("Re-Scan Vault");
  await expect(page.locator(".metric-card.active")).toContainText("Stale Passwords");
  await expect(page.locator(".findings-title")).toHaveText("Stale Passwords (1 items)");
  gate.close();
});

test("a failed first audit leaves only the top bar and a toast; a re-scan waits again", async ({ app, seed }) => {
  await seed.create();
  await app.open();
  const page = app.page;
  for (const { err, message } of [
    { err: { code: "Io", message: "" }, message: "Failed to audit vault security." },
    { err: { code: "Locked", message: "Vault is locked." }, message: "Vault is locked." },
  ]) {
    app.answer("audit_vault", { err });
    await openAudit(page);
    await expect(page.locator(".toast-error .toast-text")).toHaveText(message);
    await expect(rescan(page)).toHaveText("Re-Scan Vault");
    await expect(rescan(page)).toBeEnabled();
    await expect(dashboard(page).locator(":scope > *")).toHaveCount(1);
    await page.getByRole("button", { name: "Vault Items", exact: true }).click();
  }
  await openAudit(page);
  await expect(page.locator(".toast-error .toast-text")).toHaveText("Vault is locked.");
  app.answer("audit_vault", undefined);
  const gate = app.gate("audit_vault");
  await rescan(page).click();
  await expect(page.locator(".audit-loading")).toBeVisible();
  gate.close();
  await expect(page.locator(".score-grade")).toHaveText("Exceptional");
});

test("a long list of findings ends with every entry in the page, in the order received", async ({ app, seed }) => {
  await seed.create();
  const missing = Array.from({ length: 1_000 }, (_, n) => ({ item_id: `id-${n}`, item_title: `Login ${n + 1}` }));
  app.answer("audit_vault", { ok: { ...EMPTY_REPORT, overall_score: 40, grade: "Critical Risk", missing_totp: missing } });
  await app.open();
  const page = app.page;
  await openAudit(page);
  await metric(page, "Missing 2FA").click();
  await expect(page.locator(".findings-list > li")).toHaveCount(1_000);
  await expect(page.locator(".findings-list .finding-title").first()).toHaveText("Login 1");
  await expect(page.locator(".findings-list .finding-title").last()).toHaveText("Login 1000");
  await metric(page, "Weak Passwords").click();
  await expect(page.locator(".clean-state")).toHaveText("All passwords meet high-entropy complexity requirements!");
});
