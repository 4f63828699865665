// What a save over a long list costs WebKitGTK in the real window, taken apart. A vault of N
// seeded logins is unlocked and fully built, then a few saves run one after another (Edit, the
// title changed, Save), each timed in page time from the click to the list settled: the longest
// gap between two animation frames and every gap of 80 ms or more. Runs only when asked
// (VAULT_SAVE_COST=1):
//   VAULT_SAVE_COST=1 playwright test -c bench/window.config.ts save-cost
// SAVE_ROWS=2000,10000 picks the sizes, SAVE_EDITS=near,near,near the saves in order ("stay":
// the title sorts where it was; "near": one row down; "far": to the list's end; "search": a
// search that hides most rows, then cleared, no save), SAVE_CSS adds a style sheet first.
import { mkdirSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { SOURCE_DIR } from "../e2e/page-files";
import { unlockSeededVault } from "./seeded-window";
import { settled, WATCH_FRAMES } from "./frame-gaps";
import { test, waitUntil } from "../window/driver";

// The list as a user sees it: the options of the listbox, the shown ones, the selected one.
const LIST = '[role="listbox"][aria-label="Vault items"]';
const SHOWN = `${LIST} [role="option"]:not([hidden]):not([hidden] *)`;
const loadAverage = () => os.loadavg().map((x) => Math.round(x * 10) / 10);

const SIZES = (process.env.SAVE_ROWS ?? "2000,10000").split(",").map(Number);
const EDITS = (process.env.SAVE_EDITS ?? "near,near,near").split(",");
const CSS = process.env.SAVE_CSS ?? "";
const TAG = process.env.SAVE_TAG ?? (CSS ? "css" : "as-is");

for (const N of SIZES) {
  test(`save cost at ${N} logins in the real window (${TAG})`, async ({ win }) => {
    test.skip(process.env.VAULT_SAVE_COST !== "1", "runs only when asked");
    test.setTimeout(1_800_000);
    await unlockSeededVault(win, N, { rows: SHOWN });
    await win.exec(WATCH_FRAMES);
    if (CSS) {
      await win.exec(`const s = document.createElement("style"); s.id = "save-cost-css"; s.textContent = arguments[0]; document.head.append(s);`, CSS);
    }
    await settled(win);
    const js = await win.exec<number>(`const t = performance.now(); let x = 0; const o = []; for (let i = 0; i < 1e6; i++) { o.push({ a: i, b: "t" + (i % 100) }); x += o[i].b.length; } return performance.now() - t + x * 0;`);
    console.log(JSON.stringify({ items: N, tag: TAG, jsMillionObjectsMs: Math.round(js), load: loadAverage() }));
    const results: Record<string, unknown>[] = [];
    for (const [k, edit] of EDITS.entries()) {
      if (edit === "search") {
        // A search that hides most rows, then cleared: every row shown again, in steps.
        const search = await win.field("Search vault");
        await win.exec(`window.__gaps.list = []; window.__click = performance.now();`);
        await search.type("z");
        await waitUntil(() => win.exec<boolean>(`return document.querySelectorAll(arguments[1]).length < arguments[0];`, N, SHOWN), { timeout: 600_000, message: "narrowed" });
        await settled(win);
        await win.click("button", "Clear search");
        await waitUntil(() => win.exec<boolean>(`return document.querySelectorAll(arguments[1]).length >= arguments[0];`, N, SHOWN), { timeout: 600_000, message: "every row back" });
        await settled(win);
        const gaps = await win.exec<[number, number][]>(`return window.__gaps.list;`);
        console.log(JSON.stringify({ items: N, tag: TAG, step: k + 1, edit, longestGapMs: Math.round(Math.max(0, ...gaps.map(([a, z]) => z - a))), load: loadAverage() }));
        continue;
      }
      // The selected row's title, and where its new title sorts.
      const title = await win.exec<string>(`return document.querySelector(".detail-pane .detail-heading").textContent.trim();`);
      const next =
        edit === "stay" ? `${title} s${k}` : edit === "far" ? `Zz ${title}` : title.replace(/(\d{5})/, (d) => String(Number(d) + 14).padStart(5, "0") + "b");
      await win.click("button", "Edit");
      await win.waitFor("form.edit-pane-form");
      await win.fill("Title *", next);
      await settled(win, 800);
      const before = await win.exec<{ scrollTop: number; active: string | null }>(
        `const l = document.querySelector(arguments[0]); return { scrollTop: l.scrollTop, active: document.activeElement?.dataset?.id ?? null };`,
        LIST,
      );
      await win.exec(`window.__gaps.list = []; window.addEventListener("click", (e) => (window.__click = e.timeStamp), { capture: true, once: true });`);
      const load = loadAverage();
      await win.click("button", "Save (Ctrl+S)");
      await waitUntil(() => win.exec<boolean>(`return !document.querySelector("form.edit-pane-form") && document.querySelector(".detail-pane .detail-heading")?.textContent.trim() === arguments[0];`, next), {
        timeout: 600_000,
        message: "the saved item shown",
      });
      await settled(win);
      const page = await win.exec<{ click: number; gaps: [number, number][]; scrollTop: number; rows: number; selectedOnScreen: boolean }>(
        `const [list, shown] = arguments; const l = document.querySelector(list); const sel = l.querySelector("[role='option'][aria-selected='true']");
         const r = sel.getBoundingClientRect(), b = l.getBoundingClientRect();
         return { click: window.__click, gaps: window.__gaps.list.filter(([a, z]) => z > window.__click), scrollTop: l.scrollTop,
           rows: document.querySelectorAll(shown).length, selectedOnScreen: r.bottom > b.top && r.top < b.bottom };`,
        LIST,
        SHOWN,
      );
      const rel = (t: number) => Math.round(t - page.click);
      const row = {
        items: N,
        tag: TAG,
        save: k + 1,
        edit,
        longestGapMs: Math.round(Math.max(0, ...page.gaps.map(([a, z]) => z - a))),
        gaps: page.gaps.filter(([a, z]) => z - a >= 80).map(([a, z]) => `${rel(a)}+${Math.round(z - a)}`).join(" "),
        scrollTopBefore: Math.round(before.scrollTop),
        scrollTopAfter: Math.round(page.scrollTop),
        rows: page.rows,
        selectedOnScreen: page.selectedOnScreen,
        load,
      };
      results.push(row);
      console.log(JSON.stringify(row));
    }
    const out = path.join(SOURCE_DIR, "build/default/bench");
    mkdirSync(out, { recursive: true });
    writeFileSync(path.join(out, `ui-save-cost-window-${N}-${TAG}.json`), JSON.stringify(results, null, 2) + "\n");
  });
}
