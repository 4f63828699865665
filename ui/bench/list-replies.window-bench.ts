// The list's replies at 2,000 and 10,000 seeded logins in the real window (WebKitGTK under Xvfb,
// drawn on the CPU as shipped), through WebDriver: the flows of list-flows.ts, each with its
// longest frame gap and time to the list settled (WebKit reports no long tasks), and the road
// from a vault of 100 logins. Imports go through the program's own file dialog. Prints the
// figures with the load average and writes build/default/bench/ui-list-replies-window-<N>.json
// and ui-list-road-window-<N>.json. Not a test: nothing timed is asserted.
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { SOURCE_DIR } from "../e2e/page-files";
import { answerFileDialog, test, Keys, waitUntil, type Element, type WindowApp } from "../window/driver";
import { LIST_RUNS, ListFlows, type ListRun, type ListUi } from "./list-flows";
import type { OutcomeResult, SettleResult } from "./list-marks";
import type { ItemSummary } from "../src/lib/api/types";
import { BENCH_PASSWORD, reloadOntoVault } from "./seeded-window";

const SIZES = (process.env.LIST_SIZES ?? "2000,10000").split(",").map(Number);
const loadAverage = () => os.loadavg().map((x) => Math.round(x * 10) / 10);

const FIND = `const [css, text] = arguments;
  return [...document.querySelectorAll(css)].find((el) => text === null || el.textContent.trim() === text) || null;`;

function windowUi(win: WindowApp): ListUi {
  const at = (css: string, text?: string) =>
    waitUntil(() => win.exec<Element | null>(FIND, css, text ?? null), { timeout: 60_000, message: text ? `${css} "${text}"` : css });
  // Reads a watch's outcome every quarter second: each read is a script run in the page.
  const poll = <T>(global: string, ms: number) =>
    waitUntil(async () => {
      await new Promise((resolve) => setTimeout(resolve, 200));
      return win.exec<T | null>(`return window[arguments[0]]?.result ?? null;`, global);
    }, { timeout: ms + 10_000, message: `the page's ${global}` });
  const chord = async (...keys: string[]) => {
    const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...[...keys].reverse().map((value) => ({ type: "keyUp", value }))];
    await win.session.send("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await win.session.send("DELETE", "/actions");
  };
  const KEYS = { Enter: Keys.Enter, ArrowDown: Keys.ArrowDown, e: "e" } as const;
  return {
    run: async (fn, arg) => {
      const answer = await win.session.executeAsync<{ value?: unknown; error?: string }>(
        `const done = arguments[1];
         try { Promise.resolve((${fn.toString()})(arguments[0])).then((value) => done({ value }), (e) => done({ error: String(e) })); }
         catch (e) { done({ error: String(e) }); }`,
        arg,
      );
      if (answer.error !== undefined) throw new Error(answer.error);
      return answer.value as never;
    },
    settled: (ms) => poll<SettleResult>("__settle", ms),
    outcome: (ms) => poll<OutcomeResult>("__outcome", ms),
    click: async (css, text) => (await at(css, text)).click(),
    fill: async (css, value) => {
      const field = await at(css);
      await field.clear();
      await field.type(value);
    },
    type: async (css, text) => (await at(css)).type(text),
    press: async (css, key) => {
      const element = await at(css);
      if (key === "Control+s") {
        await win.exec("arguments[0].focus();", element);
        await chord(Keys.Control, "s");
      } else if (key === "e") {
        // A row is no text field: the key goes to it once it holds the focus.
        await win.exec("arguments[0].focus();", element);
        await win.session.keys(KEYS[key]);
      } else {
        await element.type(KEYS[key]);
      }
    },
    key: (key) => win.session.keys(KEYS[key]),
    waitFor: async (css, ms = 60_000) => void (await win.waitFor(css, { timeout: ms })),
    // Seen in the page on the mutation that brings it (a poll would see it up to a poll late),
    // for up to 20 s (within WebDriver's script timeout); then, or when the driver fails the
    // script, polled. Only where a key follows: twice in four runs at 10,000 rows the program
    // crashed in JavaScriptCore at a Lock click while such a script waited.
    arrival: async (css, ms = 60_000) => {
      const seen = await win.session
        .executeAsync<boolean>(
          `const [css, done] = arguments;
           if (document.querySelector(css)) return done(true);
           const timer = setTimeout(() => { observer.disconnect(); done(false); }, 20000);
           const observer = new MutationObserver(() => { if (document.querySelector(css)) { observer.disconnect(); clearTimeout(timer); done(true); } });
           observer.observe(document.body, { subtree: true, childList: true, attributes: true });`,
          css,
        )
        .catch(() => false);
      if (!seen) await win.waitFor(css, { timeout: ms });
    },
    chooseBackup: async (file) => {
      await (await at('dialog[open][aria-label="Settings"] button', "Import backup…")).click();
      await answerFileDialog("Open Backup", file);
    },
  };
}

function bench<V extends { folder: string; vault: ItemSummary[] }>(run: ListRun<V>, N: number): void {
  test(`${run.name} at ${N} logins in the real window`, async ({ win }) => {
    test.setTimeout(900_000);
    let vaults: V | undefined;
    try {
      vaults = await reloadOntoVault(win, (host) => run.make(host, N, BENCH_PASSWORD));
      const loadBefore = loadAverage();
      const flows = new ListFlows(windowUi(win), vaults.vault, BENCH_PASSWORD);
      await run.flows(flows, vaults);
      const figures = { items: N, engine: "webkitgtk", flows: flows.figures, loadAverageBefore: loadBefore, loadAverageAfter: loadAverage() };
      console.log(JSON.stringify(figures, null, 2));
      const out = path.join(SOURCE_DIR, "build/default/bench");
      mkdirSync(out, { recursive: true });
      writeFileSync(path.join(out, `${run.file}-window-${N}.json`), JSON.stringify(figures, null, 2) + "\n");
    } finally {
      if (vaults) rmSync(vaults.folder, { recursive: true, force: true });
    }
  });
}

for (const N of SIZES) {
  bench(LIST_RUNS[0], N);
  bench(LIST_RUNS[1], N);
  bench(LIST_RUNS[2], N);
  bench(LIST_RUNS[3], N);
  bench(LIST_RUNS[4], N);
}
