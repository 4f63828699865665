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

// In the page: the end of a frame's paint is the first task after its frame callbacks (they run
// before the paint). A message posted from a frame callback waits in WebKit behind a timer the
// page set in the same frame (the list's next build step), so the first timer that runs ends the
// frame too: `window.__afterFrame(cb)` calls cb at whichever comes first.
const INSTALL_FRAME_END = `const w = window, timeout = w.setTimeout; let pending = [];
  const flush = () => { const now = performance.now(), due = pending; pending = []; for (const cb of due) cb(now); };
  w.setTimeout = function (cb, ...rest) { return typeof cb !== "function" ? timeout(cb, ...rest) : timeout(function (...a) { flush(); return cb.apply(this, a); }, ...rest); };
  w.__afterFrame = (cb) => { let done = false; const once = (now) => { if (!done) { done = true; cb(now); } };
    pending.push(once); const c = new MessageChannel(); c.port1.onmessage = () => once(performance.now()); c.port2.postMessage(null); };`;

// In the page: `window.__paint` becomes the time from the next `type` event to the paint after
// it, `window.__paintByMessage` the same ended by a message alone (how it was read before).
const ARM_PROBE = `const type = arguments[0]; window.__paint = null; window.__paintByMessage = null;
  window.addEventListener(type, (e) => { const s = e.timeStamp;
    requestAnimationFrame(() => { window.__afterFrame((now) => (window.__paint = now - s));
      const c = new MessageChannel(); c.port1.onmessage = () => (window.__paintByMessage = performance.now() - s); c.port2.postMessage(null); }); },
    { capture: true, once: true });`;

// In the page: `window.__all` becomes the time from the next click to the paint with `n` rows.
const ARM_ALL_ROWS = `const n = arguments[0]; window.__all = null;
  window.addEventListener("click", (e) => { const s = e.timeStamp;
    const look = () => { if (document.querySelectorAll(".item-row:not([hidden])").length < n) return requestAnimationFrame(look);
      requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => (window.__all = performance.now() - s); c.port2.postMessage(null); }); };
    look(); }, { capture: true, once: true });`;


// With BROWSER_SPLIT=1, each of the list's changes (a keystroke, the cleared search, every build
// step) is split in the page: the script (the task, less the layouts its own reads forced), the
// style and the layout it leaves (forced right after it, each timed), and the frame after it to
// its paint (resize observers, which hold the anchor, timed apart). Forcing moves the work, not
// its sum: the figures of a split run are not the plain run's.
const SPLIT = process.env.BROWSER_SPLIT === "1";
const INSTALL_SPLIT = `const w = window, now = () => performance.now(); const log = (w.__split = []);
  let forced = 0, ro = 0, depth = 0, afterFrame = () => {};
  const rect = Element.prototype.getBoundingClientRect;
  Element.prototype.getBoundingClientRect = function () { const t = now(); try { return rect.call(this); } finally { forced += now() - t; } };
  // Time in setters and calls that may force the engine's work, by name.
  const inCalls = {};
  const timeIt = (name, f) => function (...a) { const t = now(); try { return f.apply(this, a); } finally { inCalls[name] = (inCalls[name] ?? 0) + now() - t; } };
  for (const [proto, prop] of [[HTMLElement.prototype, "hidden"], [Element.prototype, "scrollTop"]]) {
    const d = Object.getOwnPropertyDescriptor(proto, prop);
    Object.defineProperty(proto, prop, { ...d, set: timeIt(prop + "=", d.set), get: timeIt(prop, d.get) });
  }
  for (const [proto, m] of [[HTMLElement.prototype, "focus"], [Element.prototype, "scrollIntoView"], [Node.prototype, "insertBefore"]]) proto[m] = timeIt(m, proto[m]);
  const Observer = w.ResizeObserver;
  w.ResizeObserver = class extends Observer { constructor(cb) { super((e, o) => { const t = now(); cb(e, o); ro += now() - t; }); } };
  const shown = () => { const l = document.querySelector(".items-list"); return l ? [l.querySelectorAll(".item-row").length, l.querySelectorAll(".item-row:not([hidden])").length] : [0, 0]; };
  let before = [0, 0];
  w.__splitMark = () => { before = shown(); };
  const split = (label, t0) => {
    const t1 = now(), js = t1 - t0 - forced, inJs = forced; forced = 0;
    const calls = Object.fromEntries(Object.entries(inCalls).filter(([, v]) => v >= 1).map(([k, v]) => [k, +v.toFixed(1)])); for (const k in inCalls) delete inCalls[k];
    getComputedStyle(document.body).color; const t2 = now();
    void document.documentElement.offsetHeight; const t3 = now();
    const [rows, visible] = shown(); const changed = [rows - before[0], visible - before[1]]; before = [rows, visible];
    ro = 0;
    requestAnimationFrame(() => { const r = now(); const c = new MessageChannel();
      // The paint's end: the first task after the frame, this message or a timer (a build's next step).
      let ended = false;
      afterFrame = () => { if (!ended) c.port1.onmessage(); };
      c.port1.onmessage = () => { if (ended) return; ended = true; const p = now(); log.push({ label, rows, visible, built: changed[0], shownDelta: changed[1], js: +js.toFixed(1), forcedInJs: +inJs.toFixed(1),
        style: +(t2 - t1).toFixed(1), layout: +(t3 - t2).toFixed(1), toFrame: +(r - t3).toFixed(1), frameToPaint: +(p - r).toFixed(1), resizeObservers: +ro.toFixed(1), calls }); };
      c.port2.postMessage(null); });
  };
  const timeout = w.setTimeout;
  w.setTimeout = function (cb, ms, ...rest) { if (typeof cb !== "function") return timeout(cb, ms, ...rest);
    return timeout(function () { if (depth > 0) return cb.apply(this, rest); afterFrame(); const t0 = now(); forced = 0; depth++; try { cb.apply(this, rest); } finally { depth--; }
      if (now() - t0 > 0.5 && document.querySelector(".items-list")) split("step", t0); }, ms); };
  let t0 = 0;
  for (const type of ["input", "click", "keydown"]) {
    w.addEventListener(type, () => { t0 = now(); forced = 0; }, { capture: true });
    w.addEventListener(type, (e) => split(type + (e.key ? ":" + e.key : e.data ? ":" + e.data : ""), t0));
  }`;

const byMessage: Record<string, number[]> = {};

async function probed(win: WindowApp, type: string, act: () => Promise<void>, label = type): Promise<number> {
  await win.exec(ARM_PROBE, type);
  await act();
  const [paint, message] = await waitUntil(
    () => win.exec<[number, number] | null>("return window.__paint !== null && window.__paintByMessage !== null ? [window.__paint, window.__paintByMessage] : null;"),
    { timeout: 60_000, message: `painted after ${type}` },
  );
  (byMessage[label] ??= []).push(Math.round(message));
  return paint;
}

// BROWSER_SIZES=1000 picks a part.
const SIZES = (process.env.BROWSER_SIZES ?? "1000,10000").split(",").map(Number);

for (const N of SIZES) {
  test(`item browser at ${N} logins in the real window`, async ({ win }) => {
    const field = await reloadOntoSeededVault(win, N);
    if (SPLIT) await win.exec(INSTALL_SPLIT);
    await win.exec(INSTALL_FRAME_END);
    for (const key of Object.keys(byMessage)) delete byMessage[key];
    // Watches for the browser's frame and for its rows, in page time.
    await win.exec(`
      const w = window; w.__bench = {};
      // When the first row enters the page, whatever the frames do.
      const seen = new MutationObserver(() => { if (document.querySelector(".item-row")) { w.__bench.rowsInPage = performance.now(); seen.disconnect(); } });
      seen.observe(document.body, { childList: true, subtree: true });
      const after = (key) => requestAnimationFrame(() => { w.__afterFrame((now) => (w.__bench[key] = now));
        const c = new MessageChannel(); c.port1.onmessage = () => (w.__bench[key + "ByMessage"] = performance.now()); c.port2.postMessage(null); });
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
    const marks = await waitUntil(() => win.exec<Record<string, number> | null>("return window.__bench.all && window.__bench.allByMessage ? window.__bench : null;"), {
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
    for (const ch of QUERY) narrowing.push(await probed(win, "input", () => search.type(ch), "narrowing"));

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
      // The same paints ended by a message alone, which a build step set in the frame delays.
      byMessage: {
        layoutMountToFirstRowsPaintMs: Math.round(marks.firstByMessage - marks.layout),
        layoutMountToAllRowsPaintMs: Math.round(marks.allByMessage - marks.layout),
        endToPaintMs: byMessage.keydown?.[0],
        narrowingP95: p95(byMessage.narrowing ?? [0]),
        narrowingMax: Math.max(...(byMessage.narrowing ?? [0])),
        clearToNextPaintMs: byMessage.click?.[0],
      },
      loadAverageBefore: loadBefore,
      loadAverageAfter: loadAverage(),
    };
    console.log(JSON.stringify(figures, null, 2));
    if (SPLIT) {
      const log = await win.exec<Record<string, unknown>[]>("return window.__split;");
      for (const entry of log) console.log(JSON.stringify(entry));
      mkdirSync(path.join(SOURCE_DIR, "build/default/bench"), { recursive: true });
      writeFileSync(path.join(SOURCE_DIR, "build/default/bench", `ui-browser-window-split-${N}.json`), JSON.stringify({ figures, log }, null, 2) + "\n");
      return;
    }
    const out = path.join(SOURCE_DIR, "build/default/bench");
    mkdirSync(out, { recursive: true });
    writeFileSync(path.join(out, `ui-browser-window-${N}.json`), JSON.stringify(figures, null, 2) + "\n");
  });
}
