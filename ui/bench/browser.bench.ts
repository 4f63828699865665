// Figures of the item browser at 1,000 and 10,000 seeded logins, in Chromium:
// - filtering compute per keystroke (the page's own filter code, on the host's summaries);
// - keystroke to the next paint while the list narrows;
// - clearing the search back to every row, to the next paint;
// - the list_items reply to the first paint of every row;
// - End on the focused list to the paint of the last row selected.
// Prints the figures with the load average and writes build/default/bench/ui-browser-<N>.json. Not a test: nothing is asserted
// beyond the screens being right.
import { mkdirSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { buildSync } from "esbuild";
import type { Page } from "@playwright/test";
import type { ItemSummary } from "../src/lib/api/types";
import { test, expect } from "../e2e/fixtures";
import { SOURCE_DIR, UI_DIR } from "../e2e/page-files";

const QUERY = "harbor cloud storage 000";
const REPEATS = 2;

interface Stats {
  n: number;
  median: number;
  p95: number;
  max: number;
}

function stats(samples: number[]): Stats {
  const sorted = [...samples].sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
  const round = (x: number) => Math.round(x * 100) / 100;
  return { n: sorted.length, median: round(at(0.5)), p95: round(at(0.95)), max: round(sorted[sorted.length - 1]) };
}

/** The page's filter module, bundled for evaluation in the page (a plain expression, no tag). */
function filterBundle(): string {
  const out = buildSync({
    entryPoints: [path.join(UI_DIR, "src/lib/list/filter.ts")],
    bundle: true,
    write: false,
    format: "iife",
    globalName: "__benchFilter",
    target: "es2022",
  });
  return `${out.outputFiles[0].text}; globalThis.__benchFilter = __benchFilter;`;
}

/** In the page: when the first row, and when `n` rows, have been painted (performance.now()). */
function paintTimes(n: number): Promise<{ first: number; all: number }> {
  const afterPaint = () =>
    new Promise<number>((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      }),
    );
  return new Promise((resolve) => {
    let first: Promise<number> | null = null;
    const check = () => {
      const count = document.querySelectorAll(".item-row:not([hidden])").length;
      if (count > 0 && first === null) first = afterPaint();
      if (count >= n && first) {
        const head = first;
        void afterPaint().then(async (all) => resolve({ first: await head, all }));
      } else requestAnimationFrame(check);
    };
    check();
  });
}

/** Arms a one-shot probe: the time from the next `type` event on the window to the paint after it. */
async function armPaintProbe(page: Page, type: "input" | "click" | "keydown"): Promise<() => Promise<number>> {
  await page.evaluate((type) => {
    const w = window as unknown as { __probe: Promise<number> };
    w.__probe = new Promise<number>((resolve) => {
      window.addEventListener(
        type,
        (event) => {
          const start = event.timeStamp;
          // rAF runs before the frame's paint; a task posted from it runs after that paint.
          requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve(performance.now() - start);
            channel.port2.postMessage(null);
          });
        },
        { capture: true, once: true },
      );
    });
  }, type);
  return () => page.evaluate(() => (window as unknown as { __probe: Promise<number> }).__probe);
}

for (const N of [1_000, 10_000]) test(`item browser at ${N} logins`, async ({ app, seed, host }) => {
  test.setTimeout(1_200_000);
  const loadBefore = os.loadavg().map((x) => Math.round(x * 10) / 10);
  const summaries = await seed.logins(N);
  expect(summaries).toHaveLength(N);
  const page = app.page;
  const rows = page.locator(".item-row:not([hidden])");
  const search = page.getByPlaceholder("Search vault… (Ctrl+K)");

  // list_items reply to first paint, on fresh page loads.
  const firstPaint: number[] = [];
  const allPaint: number[] = [];
  const withTransport: number[] = [];
  for (let i = 0; i < REPEATS; i++) {
    const gate = app.gate("list_items");
    await app.open();
    await expect.poll(() => gate.count()).toBe(1);
    // The reply's own task (the harness's delivery, the page's work, the rows) is the first
    // long task after the release; the time before it is the test channel's transport.
    await page.evaluate(() => {
      const w = window as unknown as { __longTasks: number[] };
      w.__longTasks = [];
      new PerformanceObserver((list) => list.getEntries().forEach((e) => w.__longTasks.push(e.startTime))).observe({ type: "longtask" });
    });
    const painted = page.evaluate(paintTimes, N);
    const released = await page.evaluate(() => performance.now());
    gate.close();
    const times = await painted;
    const replyTask = await page.evaluate(
      (after) => (window as unknown as { __longTasks: number[] }).__longTasks.filter((t) => t >= after).sort((a, b) => a - b)[0] ?? after,
      released,
    );
    withTransport.push(times.first - released);
    firstPaint.push(times.first - replyTask);
    allPaint.push(times.all - replyTask);
    console.log(`list_items reply to first paint ${firstPaint.at(-1)!.toFixed(0)} ms, to all rows painted ${allPaint.at(-1)!.toFixed(0)} ms`);
    await expect(rows).toHaveCount(N);
  }

  // Filtering compute per keystroke: the same module the page runs, in the same engine.
  await page.evaluate(filterBundle());
  const compute = await page.evaluate(
    ({ items, query }) => {
      const f = (window as unknown as { __benchFilter: typeof import("../src/lib/list/filter") }).__benchFilter;
      const t0 = performance.now();
      const index = f.buildSearchIndex(items as ItemSummary[]);
      const indexMs = performance.now() - t0;
      const perKey: number[] = [];
      for (let round = 0; round < 20; round++) {
        for (let k = 1; k <= query.length; k++) {
          const s = performance.now();
          f.filterItems(items as ItemSummary[], index, "all", query.slice(0, k));
          perKey.push(performance.now() - s);
        }
        const s = performance.now();
        f.filterItems(items as ItemSummary[], index, "all", "");
        perKey.push(performance.now() - s);
      }
      return { indexMs, perKey };
    },
    { items: summaries, query: QUERY },
  );

  // End from the selected (first) row to the paint of the last row selected.
  const ending: number[] = [];
  for (let i = 0; i < 3; i++) {
    await page.locator(".item-row").first().click();
    const probe = await armPaintProbe(page, "keydown");
    await page.keyboard.press("End");
    ending.push(await probe());
    await expect(page.locator(".item-row:not([hidden])").last()).toHaveAttribute("aria-selected", "true");
    await expect(page.locator(".item-row:not([hidden])").last()).toBeInViewport();
  }

  // Keystroke to next paint while narrowing, and clearing back to all rows.
  const narrowing: number[] = [];
  const clearing: number[] = [];
  const clearingAll: number[] = [];
  for (let i = 0; i < 2; i++) {
    await search.click();
    for (const ch of QUERY) {
      const probe = await armPaintProbe(page, "input");
      await page.keyboard.type(ch);
      narrowing.push(await probe());
    }
    await expect(rows).toHaveCount(await expectedCount(summaries, QUERY));
    await page.evaluate(() => {
      const w = window as unknown as { __clickAt: Promise<number> };
      w.__clickAt = new Promise<number>((resolve) =>
        window.addEventListener("click", (e) => resolve(e.timeStamp), { capture: true, once: true }),
      );
    });
    const probe = await armPaintProbe(page, "click");
    const whole = page.evaluate(paintTimes, N);
    await page.getByRole("button", { name: "Clear search" }).click();
    const start = await page.evaluate(() => (window as unknown as { __clickAt: Promise<number> }).__clickAt);
    clearing.push(await probe());
    clearingAll.push((await whole).all - start);
    await expect(rows).toHaveCount(N);
  }

  const figures = {
    items: N,
    engine: "chromium",
    listReplyToFirstPaintMs: stats(firstPaint),
    listReplyToAllRowsPaintMs: stats(allPaint),
    releaseToFirstPaintWithTestTransportMs: stats(withTransport),
    searchIndexBuildMs: Math.round(compute.indexMs * 100) / 100,
    filterComputePerKeystrokeMs: stats(compute.perKey),
    keystrokeToPaintNarrowingMs: stats(narrowing),
    clearToNextPaintMs: stats(clearing),
    clearToAllRowsPaintMs: stats(clearingAll),
    endToPaintMs: stats(ending),
    loadAverageBefore: loadBefore,
    loadAverageAfter: os.loadavg().map((x) => Math.round(x * 10) / 10),
  };
  console.log(JSON.stringify(figures, null, 2));
  const out = path.join(SOURCE_DIR, "build/default/bench");
  mkdirSync(out, { recursive: true });
  writeFileSync(path.join(out, `ui-browser-${N}.json`), JSON.stringify(figures, null, 2) + "\n");
  void host;
});

async function expectedCount(items: ItemSummary[], query: string): Promise<number> {
  const q = query.trim().toLowerCase();
  return items.filter((item) => item.title.toLowerCase().includes(q) || item.subtitle.toLowerCase().includes(q)).length;
}
