// The item browser at 10,000 seeded logins in the real window (WebKitGTK): from the unlock to
// the first paint of the list and to every row painted, the list_items round trip alone, and
// keystroke to next paint while the search narrows. Prints the figures and writes
// build/default/bench/ui-browser-window.json.
import { cpSync, mkdirSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import type { ItemSummary } from "../src/lib/api/types";
import { HostProcess } from "../e2e/host-process";
import { seededLogins } from "../e2e/seed-data";
import { SOURCE_DIR } from "../e2e/page-files";
import { test, Keys, waitUntil } from "../window/driver";

const N = 10_000;
const PASSWORD = "Window bench passphrase 1";
const QUERY = "harbor cloud storage 000";

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const p95 = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.ceil(0.95 * xs.length) - 1)];

test("item browser at 10,000 logins in the real window", async ({ win }) => {
  await win.field("Master password (min 12 chars)");
  const host = new HostProcess();
  try {
    await host.call("create_vault", { password: PASSWORD });
    await host.call("host.seed", { items: seededLogins(N) });
    mkdirSync(win.dataDir, { recursive: true });
    cpSync(host.dataDir, win.dataDir, { recursive: true });
  } finally {
    await host.stop();
  }
  await win.exec("location.reload();");
  const field = await win.field("Master password", { timeout: 20_000 });
  // Watches for the browser's frame and for its rows, in page time.
  await win.exec(`
    const w = window; w.__bench = {};
    const after = (key) => requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => (w.__bench[key] = performance.now()); c.port2.postMessage(null); });
    const look = () => {
      if (!w.__bench.layout && document.querySelector(".main-layout")) w.__bench.layout = performance.now();
      const n = document.querySelectorAll(".item-row").length;
      if (n > 0 && !w.__bench.firstSeen) { w.__bench.firstSeen = true; after("first"); }
      if (n >= ${N}) { after("all"); return; }
      requestAnimationFrame(look);
    };
    look();`);
  await field.type(PASSWORD + Keys.Enter);
  const marks = await waitUntil(() => win.exec<Record<string, number> | null>("return window.__bench.all ? window.__bench : null;"), { timeout: 600_000, message: "every row painted" });
  const roundTrip: number[] = [];
  for (let i = 0; i < 3; i++) {
    roundTrip.push(await win.session.executeAsync<number>(`const done = arguments[arguments.length - 1]; const t0 = performance.now();
      window.__TARVOKSEAL__.invoke("list_items", {}).then(() => done(performance.now() - t0));`));
  }

  const narrowing: number[] = [];
  const search = await win.field("Search vault");
  for (const ch of QUERY) {
    await win.exec(`window.__key = null; window.addEventListener("input", (e) => { const s = e.timeStamp;
      requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => (window.__key = performance.now() - s); c.port2.postMessage(null); }); }, { capture: true, once: true });`);
    await search.type(ch);
    narrowing.push(await waitUntil(() => win.exec<number | null>("return window.__key;"), { message: "painted after the key" }));
  }
  const figures = {
    items: N,
    engine: "webkitgtk",
    layoutMountToFirstRowsPaintMs: Math.round(marks.first - marks.layout),
    layoutMountToAllRowsPaintMs: Math.round(marks.all - marks.layout),
    listItemsRoundTripMs: roundTrip.map(Math.round),
    keystrokeToPaintNarrowingMs: { n: narrowing.length, median: Math.round(median(narrowing)), p95: Math.round(p95(narrowing)), max: Math.round(Math.max(...narrowing)) },
    loadAverage: os.loadavg().map((x) => Math.round(x * 10) / 10),
  };
  console.log(JSON.stringify(figures, null, 2));
  const out = path.join(SOURCE_DIR, "build/default/bench");
  mkdirSync(out, { recursive: true });
  writeFileSync(path.join(out, "ui-browser-window.json"), JSON.stringify(figures, null, 2) + "\n");
  void ({} as ItemSummary);
});
