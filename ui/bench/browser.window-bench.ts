// The item browser at 1,000 and 10,000 seeded logins in the real window (WebKitGTK): from the
// layout's mount to the first paint of the list and to every row painted, the list_items round
// trip alone, keystroke to next paint while the search narrows, End to the paint of the last
// row selected, and a cleared search to the next paint and to every row painted. Prints the
// figures with the load average and writes build/default/bench/ui-browser-window-<N>.json.
import { cpSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { HostProcess } from "../e2e/host-process";
import { SOURCE_DIR } from "../e2e/page-files";
import { BENCH_PASSWORD, reloadOntoSeededVault } from "./seeded-window";
import { test, Keys, waitUntil, type WindowApp } from "../window/driver";

const QUERY = "harbor cloud storage 000";

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(0.95 * xs.length) - 1)];
const loadAverage = () => os.loadavg().map((x) => Math.round(x * 10) / 10);

// In the page: `window.__paint` becomes the time from the next `type` event to the paint after
// it (rAF runs before the frame's paint; a task posted from it runs after that paint).
const ARM_PROBE = `const type = arguments[0]; window.__paint = null;
  window.addEventListener(type, (e) => { const s = e.timeStamp;
    requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => (window.__paint = performance.now() - s); c.port2.postMessage(null); }); },
    { capture: true, once: true });`;

// In the page: `window.__all` becomes the time from the next click to the paint with `n` rows.
const ARM_ALL_ROWS = `const n = arguments[0]; window.__all = null;
  window.addEventListener("click", (e) => { const s = e.timeStamp;
    const look = () => { if (document.querySelectorAll(".item-row:not([hidden])").length < n) return requestAnimationFrame(look);
      requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => (window.__all = performance.now() - s); c.port2.postMessage(null); }); };
    look(); }, { capture: true, once: true });`;

async function probed(win: WindowApp, type: string, act: () => Promise<void>): Promise<number> {
  await win.exec(ARM_PROBE, type);
  await act();
  return waitUntil(() => win.exec<number | null>("return window.__paint;"), { timeout: 60_000, message: `painted after ${type}` });
}

for (const N of [1_000, 10_000]) {
  test(`item browser at ${N} logins in the real window`, async ({ win }) => {
    const field = await reloadOntoSeededVault(win, N);
    // Watches for the browser's frame and for its rows, in page time.
    await win.exec(`
      const w = window; w.__bench = {};
      // When the first row enters the page, whatever the frames do.
      const seen = new MutationObserver(() => { if (document.querySelector(".item-row")) { w.__bench.rowsInPage = performance.now(); seen.disconnect(); } });
      seen.observe(document.body, { childList: true, subtree: true });
      const after = (key) => requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => (w.__bench[key] = performance.now()); c.port2.postMessage(null); });
      const look = () => {
        if (!w.__bench.layout && document.querySelector(".main-layout")) w.__bench.layout = performance.now();
        const n = document.querySelectorAll(".item-row:not([hidden])").length;
        if (n > 0 && !w.__bench.firstSeen) { w.__bench.firstSeen = true; after("first"); }
        if (n >= ${N}) { after("all"); return; }
        requestAnimationFrame(look);
      };
      look();`);
    const loadBefore = loadAverage();
    await field.type(BENCH_PASSWORD + Keys.Enter);
    const marks = await waitUntil(() => win.exec<Record<string, number> | null>("return window.__bench.all ? window.__bench : null;"), {
      timeout: 600_000,
      message: "every row painted",
    });
    const roundTrip: number[] = [];
    for (let i = 0; i < 3; i++) {
      roundTrip.push(
        await win.session.executeAsync<number>(`const done = arguments[arguments.length - 1]; const t0 = performance.now();
        window.__TARVOKSEAL__.invoke("list_items", {}).then(() => done(performance.now() - t0));`),
      );
    }
    const hostAlone: number[] = [];
    const copy = mkdtempSync(path.join(os.tmpdir(), "tarvokseal-bench-host-"));
    cpSync(win.dataDir, copy, { recursive: true });
    const host2 = new HostProcess({ dataDir: copy });
    try {
      await host2.call("unlock", { password: BENCH_PASSWORD });
      for (let i = 0; i < 3; i++) {
        const t0 = performance.now();
        await host2.call("list_items");
        hostAlone.push(performance.now() - t0);
      }
    } finally {
      await host2.stop();
    }

    // End from the selected (first) row: the last row selected and on screen.
    const row = await win.find(".item-row[aria-selected='true']");
    await win.exec(`document.querySelector(".item-row[aria-selected='true']").focus();`);
    const end = await probed(win, "keydown", () => row.type(Keys.End));
    const lastShown = await win.exec<boolean>(`const rows = document.querySelectorAll(".item-row"); const last = rows[rows.length - 1];
      const r = last.getBoundingClientRect(), l = document.querySelector(".items-list").getBoundingClientRect();
      return last.getAttribute("aria-selected") === "true" && r.top >= l.top - 1 && r.bottom <= l.bottom + 1;`);

    const narrowing: number[] = [];
    const search = await win.field("Search vault");
    for (const ch of QUERY) narrowing.push(await probed(win, "input", () => search.type(ch)));

    await win.exec(ARM_ALL_ROWS, N);
    const clear = await probed(win, "click", () => win.click("button", "Clear search"));
    const clearAll = await waitUntil(() => win.exec<number | null>("return window.__all;"), { timeout: 60_000, message: "all rows back" });

    const figures = {
      items: N,
      engine: "webkitgtk",
      layoutMountToFirstRowsInPageMs: Math.round(marks.rowsInPage - marks.layout),
      layoutMountToFirstRowsPaintMs: Math.round(marks.first - marks.layout),
      layoutMountToAllRowsPaintMs: Math.round(marks.all - marks.layout),
      listItemsRoundTripMs: roundTrip.map(Math.round),
      listItemsHostAloneMs: hostAlone.map(Math.round),
      endToPaintMs: Math.round(end),
      endShowsLastRow: lastShown,
      keystrokeToPaintNarrowingMs: { n: narrowing.length, median: Math.round(median(narrowing)), p95: Math.round(p95(narrowing)), max: Math.round(Math.max(...narrowing)) },
      clearToNextPaintMs: Math.round(clear),
      clearToAllRowsPaintMs: Math.round(clearAll),
      loadAverageBefore: loadBefore,
      loadAverageAfter: loadAverage(),
    };
    console.log(JSON.stringify(figures, null, 2));
    const out = path.join(SOURCE_DIR, "build/default/bench");
    mkdirSync(out, { recursive: true });
    writeFileSync(path.join(out, `ui-browser-window-${N}.json`), JSON.stringify(figures, null, 2) + "\n");
  });
}
