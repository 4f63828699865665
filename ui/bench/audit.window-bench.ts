// The audit of 10,000 seeded logins in the real window (WebKitGTK), as audit.bench.ts times it in
// Chromium: the audit toggle to the first paint of the report, the largest tab (every login
// lacks 2FA) to its first paint and to the paint with every entry in the page; and audit_vault's
// round trip through the shell. Prints the figures with the load average.
import os from "node:os";
import { unlockSeededVault } from "./seeded-window";
import { clickToCount, clickToPaint } from "./paint-marks";
import { test, waitUntil, type WindowApp } from "../window/driver";

const RUNS = 3;
const LOGINS = 10_000;
const TOGGLE = 'button[title="Vault Health & Security Audit"]';
const LARGEST_TAB = ".metrics-grid .metric-card:nth-child(4)";

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const loadAverage = () => os.loadavg().map((x) => Math.round(x * 10) / 10);

/** Runs one of paint-marks' functions in the page with `args`; answers its milliseconds. */
function inPage<A>(win: WindowApp, mark: (args: A) => Promise<number>, args: A): Promise<number> {
  return win.session.executeAsync<number>(`const done = arguments[1]; (${mark.toString()})(arguments[0]).then(done);`, args);
}

test(`audit of ${LOGINS.toLocaleString("en")} logins in the real window`, async ({ win }) => {
  test.setTimeout(900_000);
  await unlockSeededVault(win, LOGINS, { rows: ".item-row", timeout: 120_000 });
  const loadBefore = loadAverage();
  const roundTrip: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    roundTrip.push(
      await win.session.executeAsync<number>(`const done = arguments[0]; const t0 = performance.now();
        window.__TARVOKSEAL__.invoke("audit_vault", {}).then(() => done(performance.now() - t0));`),
    );
  }
  const toReport: number[] = [];
  const toLargestTab: number[] = [];
  const toAllFindings: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    toReport.push(await inPage(win, clickToPaint, [TOGGLE, ".score-banner"] as [string, string]));
    await waitUntil(
      () => win.exec<boolean>(`return [...document.querySelectorAll(".metric-card")].some((c) => c.textContent.includes("Missing 2FA") && c.querySelector(".metric-count")?.textContent.trim() === "10000");`),
      { timeout: 60_000, message: "the Missing 2FA count" },
    );
    toLargestTab.push(await inPage(win, clickToPaint, [LARGEST_TAB, ".findings-list .finding-card"] as [string, string]));
    await win.exec(`document.querySelector(".metrics-grid .metric-card:nth-child(1)").click();`);
    toAllFindings.push(await inPage(win, clickToCount, [LARGEST_TAB, ".findings-list > li", LOGINS] as [string, string, number]));
    await win.exec(`document.querySelector(arguments[0]).click();`, TOGGLE);
    await waitUntil(() => win.exec<boolean>(`return !document.querySelector(".audit-dashboard");`), { message: "the audit closed" });
  }
  const line = (name: string, values: number[]) =>
    `${name}: median ${Math.round(median(values))} ms (runs ${values.map((v) => Math.round(v)).join(", ")})`;
  console.log(
    [
      line("audit_vault round trip through the shell", roundTrip),
      line("audit toggle to first paint of the report", toReport),
      line("Missing 2FA tab (10,000 findings) to paint of its first entries", toLargestTab),
      line("Missing 2FA tab to paint with all 10,000 entries in the page", toAllFindings),
      `load average before ${loadBefore.join(", ")}, after ${loadAverage().join(", ")}`,
    ].join("\n"),
  );
});
