// Each of the program's own dialogs opened and closed over a long list in Chromium, as a user does
// it (key or click): for each step, the longest frame gap and the longest task from the key or
// click until the dialog is shown (or gone) and the page still (no frame gap over 50 ms for 1 s).
// DIALOG_ROWS=2000,10000 picks the sizes. Prints the figures with the load average and writes
// build/default/bench/ui-dialog-cost-<N>.json. Not a test: nothing is asserted beyond the
// dialogs opening and closing.
import { mkdirSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import type { Page } from "@playwright/test";
import { test, expect } from "../e2e/fixtures";
import { SOURCE_DIR } from "../e2e/page-files";
import type { DialogFlow } from "./dialog-flow";

const SIZES = (process.env.DIALOG_ROWS ?? "2000,10000").split(",").map(Number);
const ROW = ".item-row.is-selected";
const loadAverage = () => os.loadavg().map((x) => Math.round(x * 10) / 10);


const escape = (page: Page) => page.keyboard.press("Escape");
const shown = (page: Page, title: string) => page.locator(`dialog[open][aria-label="${title}"]`);

const FLOWS: DialogFlow<Page>[] = [
  { title: "Settings", open: (page) => page.click('[title="Settings (Ctrl+,)"]'), close: escape },
  { title: "Keyboard Shortcuts", before: (page) => page.click(ROW), open: (page) => page.keyboard.press("Control+/"), close: escape },
  { title: "New Item", before: (page) => page.click(ROW), open: (page) => page.keyboard.press("Control+n"), close: escape },
  {
    title: "Delete Item",
    before: (page) => page.click(ROW),
    open: (page) => page.keyboard.press("Delete"),
    close: (page) => page.click("dialog[open] .modal-footer button"),
  },
  {
    title: "Change Master Password",
    before: async (page) => {
      await page.click('[title="Settings (Ctrl+,)"]');
      await shown(page, "Settings").waitFor();
      await still(page);
    },
    open: (page) => page.click('dialog[open] button:has-text("Change master password…")'),
    close: escape,
    after: escape,
  },
  {
    // A new secret's editor, the one that takes custom fields.
    title: "Add Custom Field",
    before: async (page) => {
      await page.click(ROW);
      await page.keyboard.press("Control+n");
      await page.click("dialog[open] .template-card");
      await page.locator('button:has-text("Add Custom Field")').waitFor();
      await still(page);
    },
    open: (page) => page.click('button:has-text("Add Custom Field")'),
    close: escape,
    after: escape,
  },
];

/** In the page: from now on, every frame gap and every long task. */
function watch(page: Page): Promise<void> {
  return page.evaluate(() => {
    const w = window as unknown as { __watch?: { stop: boolean; start: number; last: number; gaps: [number, number][]; tasks: number[] } };
    if (w.__watch) w.__watch.stop = true;
    const g = (w.__watch = { stop: false, start: performance.now(), last: performance.now(), gaps: [] as [number, number][], tasks: [] as number[] });
    const loop = () => {
      if (g.stop) return;
      const now = performance.now();
      g.gaps.push([g.last, now]);
      g.last = now;
      requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) g.tasks.push(e.duration);
    }).observe({ type: "longtask" });
  });
}

/** Waits until no frame gap over 50 ms has ended in the last second of the watch. */
function quiet(page: Page, timeout = 120_000): Promise<unknown> {
  return page.waitForFunction(
    () => {
      const g = (window as unknown as { __watch: { start: number; last: number; gaps: [number, number][] } }).__watch;
      const now = performance.now();
      const long = g.gaps.filter(([a, z]) => z - a > 50);
      return now - g.last < 100 && now - (long.length ? long[long.length - 1][1] : g.start) > 1000;
    },
    undefined,
    { timeout, polling: 100 },
  );
}

async function still(page: Page): Promise<void> {
  await watch(page);
  await quiet(page);
}

async function timedStep(page: Page, title: string, step: (page: Page) => Promise<void>, open: boolean) {
  await watch(page);
  await step(page);
  await shown(page, title).waitFor({ state: open ? "visible" : "detached", timeout: 120_000 });
  // A focused field's caret repaints the blurred layers twice a second, which software drawing
  // pays with a long frame each time: the watch ends 3 s after the dialog is shown at the latest.
  const still = await quiet(page, 3000).then(
    () => true,
    () => false,
  );
  return page.evaluate((still) => {
    const g = (window as unknown as { __watch: { gaps: [number, number][]; tasks: number[] } }).__watch;
    return {
      still,
      longestGapMs: Math.round(Math.max(0, ...g.gaps.map(([a, z]) => z - a))),
      longestTaskMs: Math.round(Math.max(0, ...g.tasks)),
    };
  }, still);
}

for (const N of SIZES) {
  test(`each dialog opened and closed over ${N} rows`, async ({ app, seed }) => {
    test.setTimeout(1_800_000);
    await seed.logins(N);
    await app.open();
    const page = app.page;
    await expect(page.locator(".item-row")).toHaveCount(N, { timeout: 120_000 });
    await page.click(".item-row");
    await still(page);
    const results: object[] = [];
    for (const flow of FLOWS) {
      if (flow.before) await flow.before(page);
      for (const [step, act, open] of [["open", flow.open, true], ["close", flow.close, false]] as const) {
        const figures = { dialog: flow.title, step, ...(await timedStep(page, flow.title, act, open)), load: loadAverage() };
        console.log(JSON.stringify({ items: N, engine: "chromium", ...figures }));
        results.push(figures);
      }
      if (flow.after) await flow.after(page);
      await still(page);
    }
    const out = path.join(SOURCE_DIR, "build/default/bench");
    mkdirSync(out, { recursive: true });
    writeFileSync(path.join(out, `ui-dialog-cost-${N}.json`), JSON.stringify({ items: N, engine: "chromium", results }, null, 2) + "\n");
  });
}
