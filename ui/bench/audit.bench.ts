// Audit of 10,000 seeded logins: from the press of the audit toggle to the first paint of the
// report, and from a press of the largest tab (every login lacks 2FA) to its first paint and
// to the paint with every entry in the page.
import { test } from "../e2e/fixtures";
import { clickToCount, clickToPaint } from "./paint-marks";

const RUNS = 3;

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

test("audit of 10,000 logins to first paint of the report", async ({ app, seed, host }) => {
  test.setTimeout(600_000);
  await seed.logins(10_000);
  const hostOnly: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    await host.call("audit_vault");
    hostOnly.push(performance.now() - start);
  }
  await app.open();
  const page = app.page;
  // CSS waits and in-page polls, not expectations: each empty poll of an expectation takes an
  // accessibility snapshot of the whole page, minutes at 10,000 rows (see import-over-list.bench.ts).
  await page.locator(".item-row").first().waitFor({ state: "visible", timeout: 120_000 });
  const toReport: number[] = [];
  const toLargestTab: number[] = [];
  const toAllFindings: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    toReport.push(
      await page.evaluate(clickToPaint, ['button[title="Vault Health & Security Audit"]', ".score-banner"] as [string, string]),
    );
    await page.waitForFunction(
      () =>
        [...document.querySelectorAll(".metric-card")].some(
          (card) => card.textContent?.includes("Missing 2FA") && card.querySelector(".metric-count")?.textContent?.trim() === "10000",
        ),
      null,
      { timeout: 60_000, polling: 100 },
    );
    toLargestTab.push(
      await page.evaluate(clickToPaint, [".metrics-grid .metric-card:nth-child(4)", ".findings-list .finding-card"] as [string, string]),
    );
    await page.locator(".metrics-grid .metric-card:nth-child(1)").click();
    toAllFindings.push(
      await page.evaluate(clickToCount, [".metrics-grid .metric-card:nth-child(4)", ".findings-list > li", 10_000] as [string, string, number]),
    );
    console.log(
      `run ${i}: report ${toReport.at(-1)!.toFixed(0)} ms, largest tab ${toLargestTab.at(-1)!.toFixed(0)} ms, all of it ${toAllFindings.at(-1)!.toFixed(0)} ms`,
    );
    // A CSS locator: role queries over 20,000 elements take the tool minutes.
    await page.locator('button[title="Vault Health & Security Audit"]').click();
    await page.locator(".audit-dashboard").waitFor({ state: "detached", timeout: 60_000 });
  }
  const line = (name: string, values: number[]) =>
    `${name}: median ${median(values).toFixed(0)} ms (runs ${values.map((v) => v.toFixed(0)).join(", ")})`;
  console.log(line("audit_vault at the host alone", hostOnly));
  console.log(line("audit toggle to first paint of the report", toReport));
  console.log(line("Missing 2FA tab (10,000 findings) to paint of its first entries", toLargestTab));
  console.log(line("Missing 2FA tab to paint with all 10,000 entries in the page", toAllFindings));
});
