// list-flows.ts — the list-reply flows, the same steps in both engines: each bench hands in how
// its engine clicks, types and runs list-marks' functions in the page. Over a full list of `n`
// seeded logins: the first build, a keystroke and a search during a build (from the top and
// scrolled down), saves, deletes and imports (a backup sharing the rows on screen, that backup
// again, one whose kept ids are spread through the list, ones of all-new ids), from the list's
// top and scrolled to its end, each timed to the list settled. And the road from a vault of
// 100 logins: a backup holding them among `n`, spread, twice; two saves by E and Ctrl+S; all-new
// ids; a delete; all-new ids again from the list's end. The re-import road: from 100 logins, a
// backup whose first rows are they, twice, then saves typed key by key. The clear-search road: a
// search for one row's exact title, its row clicked, the search cleared. Nothing timed is
// asserted; a flow whose screen did not end right (row count, the renamed row, the new rows) fails.
import type { ItemSummary } from "../src/lib/api/types";
import {
  farQuery,
  makeListVaults,
  makeRoadVaults,
  makeSeededVault,
  makeSharedRoadVaults,
  renamed,
  type Backup,
  type Caller,
  type ListVaults,
  type RoadVaults,
  type SeededVault,
  type SharedRoadVaults,
} from "./list-vaults";
import {
  scrollIntoSight,
  scrollList,
  watchOutcome,
  watchSettle,
  type OutcomeResult,
  type OutcomeSpec,
  type SettleResult,
  type SettleSpec,
} from "./list-marks";

/** One engine's hands on the page. Every wait is bounded. */
export interface ListUi {
  /** Runs one of list-marks' functions (or another self-contained one) in the page. */
  run<A, R>(fn: (arg: A) => R, arg: A): Promise<Awaited<R>>;
  /** The outcomes of the watches, waited for at most `timeoutMs` (the page's own watch ends by then). */
  settled(timeoutMs: number): Promise<SettleResult>;
  outcome(timeoutMs: number): Promise<OutcomeResult>;
  /** A trusted click on the first element matching `css` (whose text is `text`, when given). */
  click(css: string, text?: string): Promise<void>;
  /** Replaces the field's value. */
  fill(css: string, value: string): Promise<void>;
  /** Types into the element, key by key (it gets the focus first). */
  type(css: string, text: string): Promise<void>;
  /** A key or chord on the element (it gets the focus first). */
  press(css: string, key: "Enter" | "ArrowDown" | "Control+s" | "e"): Promise<void>;
  /** A key to whatever has the focus. */
  key(key: "ArrowDown"): Promise<void>;
  /** Waits until an element matches `css`. */
  waitFor(css: string, timeoutMs?: number): Promise<void>;
  /** The same, seeing it as soon as it comes: a key follows at once. */
  arrival(css: string, timeoutMs?: number): Promise<void>;
  /** Clicks "Import backup…" in the open Settings dialog and answers the file choice with `file`. */
  chooseBackup(file: string): Promise<void>;
}

export interface FlowFigures {
  longestFrameGapMs: number;
  longestTaskMs: number | null;
  toSettledMs: number;
  steps: number;
  longestStepGapMs: number;
}

export interface KeyFigures {
  toPaintMs: number;
  /** Rows in the page at the keystroke (fewer than the list's: it came during the build). */
  rowsAtEvent: number;
  scrollTopAtEvent: number;
}

const QUIET = { quietMs: 400, quietFrames: 10 };
const FLOW_TIMEOUT_MS = 180_000;
const KEY_TIMEOUT_MS = 60_000;
const EDIT = '.detail-pane button[title="Edit item (E)"]';
const LOCK = 'button[title="Lock vault (Ctrl+L)"]';
const LIST = '[role="listbox"][aria-label="Vault items"]';
const SEARCH = 'input[aria-label="Search vault"]';

const figuresOf = (r: SettleResult): FlowFigures => ({
  longestFrameGapMs: r.longestFrameGapMs,
  longestTaskMs: r.longestTaskMs,
  toSettledMs: r.toSettledMs,
  steps: r.steps,
  longestStepGapMs: r.longestStepGapMs,
});

const rowOf = (id: string) => `${LIST} [role="option"][data-id="${id}"]`;

export class ListFlows {
  readonly figures: Record<string, FlowFigures | KeyFigures> = {};
  private rows: ItemSummary[];

  constructor(
    private readonly ui: ListUi,
    vault: ItemSummary[],
    private readonly password: string,
    private readonly log: (line: string) => void = console.log,
  ) {
    this.rows = vault;
  }

  private get n(): number {
    return this.rows.length;
  }

  /** Arms the watch, acts, and waits for the list to settle as `spec` says. */
  private async timed(name: string, spec: Omit<SettleSpec, "quietMs" | "quietFrames" | "timeoutMs">, act: () => Promise<void>): Promise<SettleResult> {
    await this.ui.run(watchSettle, { ...QUIET, timeoutMs: FLOW_TIMEOUT_MS, ...spec });
    await act();
    const result = await this.ui.settled(FLOW_TIMEOUT_MS);
    if (!result.settled) {
      throw new Error(`${name}: the list did not settle as expected within ${FLOW_TIMEOUT_MS / 1000} s: ${JSON.stringify({ spec, result })}`);
    }
    this.figures[name] = figuresOf(result);
    const task = result.longestTaskMs === null ? "" : `, longest task ${result.longestTaskMs} ms`;
    this.log(`${name}: longest frame gap ${result.longestFrameGapMs} ms${task}, to settled ${result.toSettledMs} ms (${result.steps} frames with rows added, the longest ${result.longestStepGapMs} ms)`);
    return result;
  }

  private async keyed(name: string, spec: Omit<OutcomeSpec, "timeoutMs">, act: () => Promise<void>): Promise<OutcomeResult> {
    await this.ui.run(watchOutcome, { ...spec, timeoutMs: KEY_TIMEOUT_MS });
    await act();
    const result = await this.ui.outcome(KEY_TIMEOUT_MS);
    if (!result.painted) throw new Error(`${name}: the outcome ${spec.outcome} was not painted within ${KEY_TIMEOUT_MS / 1000} s`);
    this.figures[name] = { toPaintMs: result.toPaintMs, rowsAtEvent: result.rowsAtEvent, scrollTopAtEvent: result.scrollTopAtEvent };
    const during = result.rowsAtEvent < this.n ? `during the build, at ${result.rowsAtEvent} of ${this.n} rows` : "after the build";
    this.log(`${name}: to its paint ${result.toPaintMs} ms (${during}, scrolled to ${result.scrollTopAtEvent} px)`);
    return result;
  }

  /** From the unlock form: Enter to every row built, the list's first build. */
  async firstBuild(name = "first build after unlock"): Promise<void> {
    await this.ui.waitFor("#unlock-pwd", 30_000);
    await this.ui.fill("#unlock-pwd", this.password);
    await this.timed(name, { rows: this.n, startOn: "keydown", present: rowOf(this.rows.at(-1)!.id) }, () => this.ui.press("#unlock-pwd", "Enter"));
  }

  private async relock(): Promise<void> {
    await this.ui.click(LOCK);
    await this.ui.waitFor("#unlock-pwd", 30_000);
    await this.ui.fill("#unlock-pwd", this.password);
  }

  /** Lock, unlock, and ArrowDown (a list key wherever the focus is outside a field) as soon as
   * the first rows are in, while the list still builds. */
  async keystrokeDuringBuild(): Promise<void> {
    await this.relock();
    await this.ui.run(watchSettle, { ...QUIET, timeoutMs: FLOW_TIMEOUT_MS, rows: this.n, startOn: "keydown" });
    await this.ui.press("#unlock-pwd", "Enter");
    const first = `${rowOf(this.rows[0].id)}[aria-selected="true"]`;
    await this.ui.arrival(first, 60_000);
    await this.keyed("ArrowDown during the first build", { type: "keydown", outcome: `${rowOf(this.rows[1].id)}[aria-selected="true"]` }, () =>
      this.ui.key("ArrowDown"),
    );
    const build = await this.ui.settled(FLOW_TIMEOUT_MS);
    if (!build.settled) throw new Error("the build with a keystroke in it did not settle");
    this.figures["first build with a keystroke in it"] = figuresOf(build);
  }

  /** Lock, unlock, and a search whose matches are all far down, typed as soon as the first rows
   * are in (one key: each key may wait for a build step), to its first match painted; when
   * `scrolled`, the list is first scrolled to the end of what it holds, and the match must stand
   * on screen. Then the search cleared. */
  async searchDuringBuild(scrolled = false): Promise<void> {
    const { query, first, matches, ids } = farQuery(this.rows);
    await this.relock();
    await this.ui.press("#unlock-pwd", "Enter");
    await this.ui.arrival(rowOf(this.rows[0].id), 60_000);
    // Twice: the list may have grown under the first scroll.
    if (scrolled) for (let k = 0; k < 2; k++) await this.ui.run(scrollList, "end");
    const match = `${rowOf(first.id)}:not([hidden])`;
    // Scrolled down, the narrowed list may show its last matches rather than its first: any
    // match on screen is the answer the user sees.
    const anyMatch = `${LIST} [role="option"]:is(${ids.map((id) => `[data-id="${id}"]`).join(", ")}):not([hidden])`;
    const where = scrolled ? "scrolled down " : "";
    const name = `search "${query}" (${matches} matches, from row ${this.rows.indexOf(first) + 1}) during the first build ${where}`;
    await this.keyed(
      `${name.trimEnd()}, to ${scrolled ? "a match on screen" : "its first match painted"}`,
      { type: "input", value: query, outcome: scrolled ? anyMatch : match, onScreen: scrolled },
      () => this.ui.type(SEARCH, query),
    );
    await this.timed(`search "${query}" ${where}to the list settled`, { rows: matches, present: match }, async () => {});
    await this.timed(`clear the search ${where}to every row`, { rows: this.n, startOn: "click" }, () => this.ui.click('button[aria-label="Clear search"]'));
  }

  /** Scrolls the list to its top, its middle or its end and checks it got there. */
  private async scroll(name: string, to: "top" | "middle" | "end"): Promise<void> {
    const where = await this.ui.run(scrollList, to);
    if (!where.at) throw new Error(`${name}: the list did not scroll to its ${to} (${JSON.stringify(where)})`);
  }

  /** Selects the row at `index` and waits for its detail. */
  private async select(index: number, { scroll = true } = {}): Promise<ItemSummary> {
    const row = this.rows[index];
    if (scroll && !(await this.ui.run(scrollIntoSight, rowOf(row.id)))) throw new Error(`row ${index + 1} is not in the page`);
    await this.ui.click(rowOf(row.id));
    await this.ui.waitFor(`${rowOf(row.id)}[aria-selected="true"]`);
    await this.ui.run(
      (title: string) =>
        new Promise<void>((resolve, reject) => {
          const deadline = performance.now() + 20_000;
          const look = () => {
            if (document.querySelector(".detail-pane .detail-heading")?.textContent?.trim() === title) return resolve();
            if (performance.now() > deadline) return reject(new Error(`the detail of ${title} did not show in 20 s`));
            setTimeout(look, 20);
          };
          look();
        }),
      row.title,
    );
    return row;
  }

  /** Edit (the detail's button, or E on the row), a new title, Ctrl+S, to the list settled with
   * the renamed row in it; when `scrolled`, the list is scrolled to its end before the save.
   * When `typed`, the suffix is typed key by key at the title's end instead of the title filled,
   * and the user waits `pauseMs` before the save. */
  async save(name: string, index: number, suffix: string, { byKey = false, scrolled = false, typed = false, pauseMs = 0 } = {}): Promise<void> {
    // A row typed into is clicked where it stands, as a user does.
    const row = await this.select(index, { scroll: !typed });
    const title = renamed(row, suffix);
    if (byKey) await this.ui.press(rowOf(row.id), "e");
    else await this.ui.click(EDIT);
    await this.ui.waitFor("#form-title");
    if (typed) await this.ui.type("#form-title", title.slice(row.title.length));
    else await this.ui.fill("#form-title", title);
    if (scrolled) await this.scroll(name, "end");
    if (pauseMs > 0) await new Promise((resolve) => setTimeout(resolve, pauseMs));
    await this.timed(name, { rows: this.n, startOn: "keydown", present: `${rowOf(row.id)}[aria-label^="${title}, "]`, absent: "form.edit-pane-form" }, () =>
      this.ui.press("#form-title", "Control+s"),
    );
    this.rows = this.rows.map((item) => (item.id === row.id ? { ...item, title } : item));
  }

  /** The Delete button and the confirmation, to the list settled without the row; when
   * `scrolled`, the list is scrolled to its end before the confirmation opens. */
  async delete(name: string, index: number, { scrolled = false } = {}): Promise<void> {
    const row = await this.select(index);
    if (scrolled) await this.scroll(name, "end");
    await this.ui.click('.detail-pane button[aria-label="Delete item"]');
    const dialog = 'dialog[open][aria-label="Delete Item"]';
    await this.ui.waitFor(dialog);
    await this.timed(name, { rows: this.n - 1, startOn: "click", absent: `${rowOf(row.id)}, ${dialog}` }, () => this.ui.click(`${dialog} button.btn-danger`, "Delete"));
    this.rows = this.rows.filter((item) => item.id !== row.id);
  }

  /** Settings, Import backup…, the password, Replace Vault, to the list settled as the backup's;
   * the list is scrolled first to where `from` says. */
  async import(name: string, backup: Backup, { from = "top" }: { from?: "top" | "middle" | "end" } = {}): Promise<void> {
    await this.scroll(name, from);
    await this.ui.click('button[title="Settings (Ctrl+,)"]');
    await this.ui.waitFor('dialog[open][aria-label="Settings"]');
    await this.ui.chooseBackup(backup.file);
    const dialog = 'dialog[open][aria-label="Import Backup"]';
    await this.ui.waitFor(dialog, 30_000);
    await this.ui.fill("#import-pwd", this.password);
    const incoming = new Set(backup.rows.map((item) => item.id));
    const gone = this.rows.filter((item) => !incoming.has(item.id)).at(-1);
    // Settings closes once the new list has been handed to the page.
    const absent = ["dialog[open]", ...(gone ? [rowOf(gone.id)] : [])].join(", ");
    await this.timed(name, { rows: backup.rows.length, startOn: "click", present: rowOf(backup.rows.at(-1)!.id), absent }, () =>
      this.ui.click(`${dialog} button[type="submit"]`, "Replace Vault"),
    );
    this.rows = backup.rows;
    const order = await this.ui.run(
      ([list, first, last]: [string, string, string]) => {
        const rows = document.querySelectorAll<HTMLElement>(`${list} [role="option"]`);
        return rows[0]?.dataset.id === first && rows[rows.length - 1]?.dataset.id === last;
      },
      [LIST, this.rows[0].id, this.rows.at(-1)!.id] as [string, string, string],
    );
    if (!order) throw new Error(`${name}: the list's first and last rows are not the backup's`);
  }

  /** Every flow over a full list, in an order that gives each its case: the first save after a
   * replacement, each import from the top and from the end. */
  async all(vaults: ListVaults): Promise<void> {
    await this.firstBuild();
    await this.keystrokeDuringBuild();
    await this.searchDuringBuild();
    await this.searchDuringBuild(true);
    await this.save("save, the first after the first build", 2, "r1");
    await this.save("save, a later one", 3, "r2");
    await this.save("save, scrolled to the end", this.n - 3, "r5", { scrolled: true });
    await this.delete("delete", 4);
    await this.delete("delete, scrolled to the end", this.n - 5, { scrolled: true });
    await this.import("import sharing the rows on screen", vaults.shared);
    await this.save("save, the first after an import", 2, "r3");
    await this.save("save, a later one after an import", 3, "r4");
    await this.import("import of the same backup again", vaults.shared);
    await this.import("import keeping ids spread through the list", vaults.spread);
    await this.import("import of the same spread backup again, scrolled to the end", vaults.spread, { from: "end" });
    await this.import("import sharing the first rows, scrolled to the end", vaults.shared, { from: "end" });
    await this.import("import of all-new ids", vaults.fresh);
    await this.import("import of all-new ids, scrolled to the end", vaults.fresh2, { from: "end" });
    await this.delete("delete, the first after an import", 4);
  }

  /** A full list scrolled to its middle, where the user works on the rows there: saves and
   * deletes of the rows at hand, and imports in another order than `all`'s, each from there. */
  async middle(vaults: ListVaults): Promise<void> {
    const p = "middle road: ";
    const at = Math.floor(this.n / 2);
    await this.firstBuild(`${p}first build of ${this.n} rows`);
    await this.save(`${p}save of the middle row (E, Ctrl+S)`, at, "m1", { byKey: true });
    await this.save(`${p}save of the row below it`, at + 1, "m2");
    await this.delete(`${p}delete of the row below that`, at + 2);
    await this.import(`${p}import of all-new ids`, vaults.fresh, { from: "middle" });
    await this.save(`${p}save, the first after that import`, at, "m3", { byKey: true });
    await this.delete(`${p}delete after that import`, at + 1);
    await this.import(`${p}import keeping ids spread through the list`, vaults.spread, { from: "middle" });
    await this.import(`${p}import sharing the first rows`, vaults.shared, { from: "middle" });
    await this.delete(`${p}delete, the first after those imports`, at);
    await this.save(`${p}save after that delete`, at, "m4");
  }

  /** The road from a vault of 100 logins, each step as a user takes it. */
  async road(vaults: RoadVaults): Promise<void> {
    const p = "road: ";
    await this.firstBuild(`${p}first build of ${this.n} rows`);
    await this.import(`${p}import keeping the vault's ids spread among ${vaults.spread.rows.length}`, vaults.spread);
    await this.import(`${p}the same backup again`, vaults.spread);
    await this.save(`${p}first save after it (the sixth row, E, Ctrl+S)`, 5, "one", { byKey: true });
    await this.save(`${p}second save`, 5, "two", { byKey: true });
    await this.import(`${p}import of all-new ids`, vaults.fresh);
    await this.delete(`${p}delete of the eighth row`, 7);
    await this.import(`${p}all-new ids, scrolled to the end`, vaults.fresh2, { from: "end" });
  }

  /** From a vault of 100 logins: a backup whose first rows are they (ids kept) imported twice,
   * then the sixth row saved twice, E, the title's new words typed key by key, a moment's wait
   * and Ctrl+S. */
  async reimportRoad(vaults: SharedRoadVaults): Promise<void> {
    const p = "re-import road: ";
    await this.firstBuild(`${p}first build of ${this.n} rows`);
    await this.import(`${p}import of a backup of ${vaults.shared.rows.length} whose first rows are the vault's`, vaults.shared);
    await this.import(`${p}the same backup again`, vaults.shared);
    const typed = { byKey: true, typed: true, pauseMs: 1000 };
    await this.save(`${p}first save after it (the sixth row, E, typed, Ctrl+S)`, 5, "renamed 0", typed);
    await this.save(`${p}second save`, 5, "renamed 1", typed);
  }

  /** The exact title of the row N-5 searched, its row clicked, and Clear search to every row. */
  async clearSearchRoad(): Promise<void> {
    const p = "clear-search road: ";
    await this.firstBuild(`${p}first build of ${this.n} rows`);
    const row = this.rows[this.n - 6];
    await this.timed(`${p}search the title of row ${this.n - 5} to its one match`, { rows: 1, present: rowOf(row.id) }, () => this.ui.fill(SEARCH, row.title));
    await this.ui.click(rowOf(row.id));
    await this.ui.waitFor(`${rowOf(row.id)}[aria-selected="true"]`);
    await this.timed(`${p}Clear search with that row selected, to every row`, { rows: this.n, startOn: "click", present: rowOf(row.id) }, () =>
      this.ui.click('button[aria-label="Clear search"]'),
    );
    const where = await this.ui.run(
      ([list, id]: [string, string]) => {
        const box = document.querySelector(list)!.getBoundingClientRect();
        const r = document.querySelector(`${list} [role="option"][data-id="${id}"]`)!.getBoundingClientRect();
        return { onScreen: r.bottom > box.top && r.top < box.bottom, scrollTop: Math.round(document.querySelector(list)!.scrollTop) };
      },
      [LIST, row.id] as [string, string],
    );
    this.log(`${p}after Clear search the found row is ${where.onScreen ? "on screen" : "off screen"} (list scrolled to ${where.scrollTop} px)`);
  }
}

/** One run of flows, as both engines' benches run it: its vaults, its flows, its figures' file. */
export interface ListRun<V extends { folder: string; vault: ItemSummary[] }> {
  name: string;
  /** The figures' file name before its engine and size. */
  file: string;
  make: (host: Caller, n: number, password: string) => Promise<V>;
  flows: (flows: ListFlows, vaults: V) => Promise<void>;
}

export const LIST_RUNS: [ListRun<ListVaults>, ListRun<RoadVaults>, ListRun<SharedRoadVaults>, ListRun<SeededVault>, ListRun<ListVaults>] = [
  { name: "list replies", file: "ui-list-replies", make: makeListVaults, flows: (f, v) => f.all(v) },
  { name: "the road from 100 logins", file: "ui-list-road", make: makeRoadVaults, flows: (f, v) => f.road(v) },
  { name: "the re-import road", file: "ui-list-reimport", make: makeSharedRoadVaults, flows: (f, v) => f.reimportRoad(v) },
  { name: "the clear-search road", file: "ui-list-clear-search", make: makeSeededVault, flows: (f) => f.clearSearchRoad() },
  { name: "the middle road", file: "ui-list-middle", make: makeListVaults, flows: (f, v) => f.middle(v) },
];
