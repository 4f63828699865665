// The import of a different 10,000-login backup over a full 10,000-row list, in Chromium: the
// longest task from the Replace Vault click until every new row is in the page, and the times
// until the first new row, and every row, are painted. Three imports, alternating two backups
// so each replaces every id on screen. Prints the figures with the load average and writes
// build/default/bench/ui-import-over-list.json. Not a test: nothing is asserted beyond the
// screens being right.
import { mkdirSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import type { Locator, Page } from "@playwright/test";
import { test, expect, DEFAULT_PASSWORD } from "../e2e/fixtures";
import { HostProcess } from "../e2e/host-process";
import { SOURCE_DIR } from "../e2e/page-files";
import { seededLogin } from "../e2e/seed-data";

const N = 10_000;
const RUNS = 3;

/** A backup of N logins numbered from `from`, made by a host of its own. */
async function backupOf(file: string, from: number): Promise<void> {
  const maker = new HostProcess();
  try {
    await maker.call("create_vault", { password: DEFAULT_PASSWORD });
    await maker.call("host.seed", { items: Array.from({ length: N }, (_, n) => seededLogin(from + n)) });
    await maker.call("host.dialog", { save: file });
    const result = await maker.call<{ saved: boolean }>("export_backup");
    if (!result.saved) throw new Error("the backup was not written");
  } finally {
    await maker.stop();
  }
}

/** In the page: records every long task from now on, when the first new row paints, and when
 * every row is a new one (titles numbered from + 1 to from + n). */
function watch(page: Page, from: number): Promise<void> {
  return page.evaluate(
    ({ from, n }) => {
      const w = window as unknown as {
        __tasks: { start: number; duration: number }[];
        __firstPaint: Promise<number>;
        __allBuilt: Promise<number>;
      };
      w.__tasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) w.__tasks.push({ start: e.startTime, duration: e.duration });
      }).observe({ type: "longtask" });
      const isNew = (row: Element | undefined) => {
        const number = Number(row?.querySelector(".item-title")?.textContent?.split(" ").at(-1));
        return number > from && number <= from + n;
      };
      // The frame callback runs before its paint; the task it posts, after.
      const afterPaint = () =>
        new Promise<number>((resolve) => requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0)));
      const when = (done: () => boolean) =>
        new Promise<number>((resolve) => {
          const check = () => (done() ? void afterPaint().then(resolve) : requestAnimationFrame(check));
          check();
        });
      const rows = () => document.querySelectorAll(".item-row");
      w.__firstPaint = when(() => isNew(rows()[0]));
      w.__allBuilt = when(() => {
        const all = rows();
        return all.length === n && isNew(all[0]) && isNew(all[n - 1]);
      });
    },
    { from, n: N },
  );
}

/** Waits for the dialog of this title to be open. Not `expect(...).toBeVisible()`: each of its
 * polls that finds nothing takes an accessibility snapshot of the whole page, which over 10,000
 * rows holds the page's main thread for minutes, so a dialog that opens a moment after the first
 * poll (the file choice answers from the host) is not seen before the timeout. */
async function dialogOpened(page: Page, title: string): Promise<Locator> {
  try {
    await page.locator(`dialog[open][aria-label="${title}"]`).waitFor({ state: "visible", timeout: 120_000 });
  } catch (error) {
    throw new Error(`the ${title} dialog did not open within 120 s`, { cause: error });
  }
  const dialog = page.getByRole("dialog", { name: title });
  const found = await dialog.count();
  if (found !== 1) throw new Error(`the open ${title} dialog is found ${found} times by its role and name`);
  return dialog;
}

test(`import of a different ${N}-login backup over a full ${N}-row list`, async ({ app, seed, host }) => {
  test.setTimeout(1_800_000);
  const loadBefore = os.loadavg().map((x) => Math.round(x * 10) / 10);
  const folder = host.scratch;
  const backups = [path.join(folder, "import-a.tarvok-backup"), path.join(folder, "import-b.tarvok-backup")];
  await backupOf(backups[0], N);
  await backupOf(backups[1], 2 * N);
  await seed.logins(N);
  await app.open();
  const page = app.page;
  const rows = page.locator(".item-row");
  await expect(rows).toHaveCount(N, { timeout: 120_000 });

  const longest: number[] = [];
  const toFirstPaint: number[] = [];
  const toAllBuilt: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const from = run % 2 === 0 ? N : 2 * N;
    await page.getByTitle("Settings (Ctrl+,)").click();
    const settings = await dialogOpened(page, "Settings");
    await host.dialog({ open: backups[run % 2] });
    await settings.getByRole("button", { name: "Import backup…" }).click();
    const importDialog = await dialogOpened(page, "Import Backup");
    await importDialog.getByLabel("Password for this backup").fill(DEFAULT_PASSWORD);
    await watch(page, from);
    const clicked = await page.evaluate(() => performance.now());
    await importDialog.getByRole("button", { name: "Replace Vault" }).click();
    const figures = await page.evaluate(async (after) => {
      const w = window as unknown as {
        __tasks: { start: number; duration: number }[];
        __firstPaint: Promise<number>;
        __allBuilt: Promise<number>;
      };
      const [paint, all] = [await w.__firstPaint, await w.__allBuilt];
      // Two frames more, so the last step's task has been reported.
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return {
        longest: Math.max(0, ...w.__tasks.filter((t) => t.start >= after).map((t) => t.duration)),
        firstPaint: paint - after,
        allBuilt: all - after,
      };
    }, clicked);
    await expect(rows).toHaveCount(N);
    longest.push(Math.round(figures.longest));
    toFirstPaint.push(Math.round(figures.firstPaint));
    toAllBuilt.push(Math.round(figures.allBuilt));
    console.log(
      `import ${run + 1}: longest task ${longest.at(-1)} ms, click to first new row painted ${toFirstPaint.at(-1)} ms, to every row built ${toAllBuilt.at(-1)} ms`,
    );
  }

  const figures = {
    items: N,
    engine: "chromium",
    longestTaskMs: longest,
    clickToFirstNewRowPaintMs: toFirstPaint,
    clickToEveryRowBuiltPaintMs: toAllBuilt,
    loadAverageBefore: loadBefore,
    loadAverageAfter: os.loadavg().map((x) => Math.round(x * 10) / 10),
  };
  console.log(JSON.stringify(figures, null, 2));
  const out = path.join(SOURCE_DIR, "build/default/bench");
  mkdirSync(out, { recursive: true });
  writeFileSync(path.join(out, "ui-import-over-list.json"), JSON.stringify(figures, null, 2) + "\n");
});
