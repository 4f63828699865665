// The list's replies at 2,000 and 10,000 seeded logins in Chromium, through the headless host:
// the flows of list-flows.ts (first build, a keystroke and a search during a build, saves,
// deletes, imports over the full list, from its top and its end; and the road from a vault of
// 100 logins), each with its longest frame gap, longest task and time to the list settled.
// Prints the figures with the load average and writes build/default/bench/ui-list-replies-<N>.json
// and ui-list-road-<N>.json. Not a test: nothing timed is asserted.
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import type { Page } from "@playwright/test";
import type { ItemSummary } from "../src/lib/api/types";
import { test, DEFAULT_PASSWORD, type Host } from "../e2e/fixtures";
import { SOURCE_DIR } from "../e2e/page-files";
import { LIST_RUNS, ListFlows, type ListRun, type ListUi } from "./list-flows";
import { outcomeResult, settleResult } from "./list-marks";

const SIZES = (process.env.LIST_SIZES ?? "2000,10000").split(",").map(Number);
const loadAverage = () => os.loadavg().map((x) => Math.round(x * 10) / 10);

/** Rejects once `ms` have passed: the page's own watch has ended long before. */
function bounded<T>(what: string, ms: number, promise: Promise<T>): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => (timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms / 1000} s`)), ms)));
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// CSS locators only: a role or text query, or an expectation's poll, over 10,000 rows takes an
// accessibility snapshot of the whole page each time (minutes).
function chromiumUi(page: Page, host: Host): ListUi {
  const at = (css: string, text?: string) => page.locator(css, text === undefined ? undefined : { hasText: text }).first();
  return {
    run: (fn, arg) => page.evaluate(fn as never, arg) as never,
    settled: (ms) => bounded("the list's watch", ms + 10_000, page.evaluate(settleResult)),
    outcome: (ms) => bounded("the keystroke's watch", ms + 10_000, page.evaluate(outcomeResult)),
    click: (css, text) => at(css, text).click({ timeout: 60_000 }),
    fill: (css, value) => at(css).fill(value, { timeout: 60_000 }),
    type: (css, text) => at(css).pressSequentially(text, { timeout: 60_000 }),
    press: (css, key) => at(css).press(key, { timeout: 60_000 }),
    key: (key) => page.keyboard.press(key),
    waitFor: (css, ms = 60_000) => at(css).waitFor({ state: "attached", timeout: ms }),
    arrival: (css, ms = 60_000) => at(css).waitFor({ state: "attached", timeout: ms }),
    chooseBackup: async (file) => {
      await host.dialog({ open: file });
      await at('dialog[open][aria-label="Settings"] button', "Import backup…").click({ timeout: 60_000 });
    },
  };
}

function bench<V extends { folder: string; vault: ItemSummary[] }>(run: ListRun<V>, N: number): void {
  test(`${run.name} at ${N} logins`, async ({ app, host }) => {
    test.setTimeout(900_000);
    const vaults = await run.make(host, N, DEFAULT_PASSWORD);
    try {
      await host.call("lock");
      await app.open();
      const loadBefore = loadAverage();
      const flows = new ListFlows(chromiumUi(app.page, host), vaults.vault, DEFAULT_PASSWORD);
      await run.flows(flows, vaults);
      const figures = { items: N, engine: "chromium", flows: flows.figures, loadAverageBefore: loadBefore, loadAverageAfter: loadAverage() };
      console.log(JSON.stringify(figures, null, 2));
      const out = path.join(SOURCE_DIR, "build/default/bench");
      mkdirSync(out, { recursive: true });
      writeFileSync(path.join(out, `${run.file}-${N}.json`), JSON.stringify(figures, null, 2) + "\n");
    } finally {
      rmSync(vaults.folder, { recursive: true, force: true });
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
