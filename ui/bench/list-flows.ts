// list-flows.ts — the list-reply flows, the same steps in both engines: each bench hands in how
// its engine clicks, types and runs list-marks' functions in the page. Over a full list of `n`
// seeded logins: the first build, a keystroke and a search during a build, saves, deletes and
// imports (a backup sharing the rows on screen, that backup again, one of all-new ids), each
// timed to the list settled. Nothing timed is asserted; a flow whose screen did not end right
// (row count, the renamed row, the new rows) fails.
import type { ItemSummary } from "../src/lib/api/types";
import { farQuery, renamed, type ListVaults } from "./list-vaults";
import {
  outcomeResult,
  settleResult,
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
  press(css: string, key: "Enter" | "ArrowDown" | "Control+s"): Promise<void>;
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
}

const QUIET = { quietMs: 400, quietFrames: 10 };
const FLOW_TIMEOUT_MS = 180_000;
const KEY_TIMEOUT_MS = 60_000;
const EDIT = '.detail-pane button[title="Edit item (E)"]';
const LOCK = 'button[title="Lock vault (Ctrl+L)"]';
const SEARCH = 'input[aria-label="Search vault"]';

const figuresOf = (r: SettleResult): FlowFigures => ({
  longestFrameGapMs: r.longestFrameGapMs,
  longestTaskMs: r.longestTaskMs,
  toSettledMs: r.toSettledMs,
  steps: r.steps,
  longestStepGapMs: r.longestStepGapMs,
});

const rowOf = (id: string) => `.item-row[data-id="${id}"]`;

export class ListFlows {
  readonly figures: Record<string, FlowFigures | KeyFigures> = {};
  private rows: ItemSummary[];

  constructor(
    private readonly ui: ListUi,
    private readonly vaults: ListVaults,
    private readonly password: string,
    private readonly log: (line: string) => void = console.log,
  ) {
    this.rows = vaults.vault;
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
    this.figures[name] = { toPaintMs: result.toPaintMs, rowsAtEvent: result.rowsAtEvent };
    const during = result.rowsAtEvent < this.n ? `during the build, at ${result.rowsAtEvent} of ${this.n} rows` : "after the build";
    this.log(`${name}: to its paint ${result.toPaintMs} ms (${during})`);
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
   * are in (one key: each key may wait for a build step); then the search cleared. */
  async searchDuringBuild(): Promise<void> {
    const { query, first, matches } = farQuery(this.rows);
    await this.relock();
    await this.ui.press("#unlock-pwd", "Enter");
    await this.ui.arrival(rowOf(this.rows[0].id), 60_000);
    const match = `${rowOf(first.id)}:not([hidden])`;
    await this.keyed(`search "${query}" (${matches} matches, from row ${this.rows.indexOf(first) + 1}) during the first build, to its first match painted`, { type: "input", value: query, outcome: match }, () =>
      this.ui.type(SEARCH, query),
    );
    await this.timed(`search "${query}" to the list settled`, { rows: matches, present: match, absent: ".list-empty" }, async () => {});
    await this.timed("clear the search to every row", { rows: this.n, startOn: "click" }, () => this.ui.click('button[aria-label="Clear search"]'));
  }

  /** Selects the row at `index` and waits for its detail. */
  private async select(index: number): Promise<ItemSummary> {
    const row = this.rows[index];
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

  /** Edit, a new title, Ctrl+S, to the list settled with the renamed row in it. */
  async save(name: string, index: number, suffix: string): Promise<void> {
    const row = await this.select(index);
    const title = renamed(row, suffix);
    await this.ui.click(EDIT);
    await this.ui.waitFor("#form-title");
    await this.ui.fill("#form-title", title);
    await this.timed(name, { rows: this.n, startOn: "keydown", present: `${rowOf(row.id)}[aria-label^="${title}, "]`, absent: "form.edit-pane-form" }, () =>
      this.ui.press("#form-title", "Control+s"),
    );
    this.rows = this.rows.map((item) => (item.id === row.id ? { ...item, title } : item));
  }

  /** The Delete button and the confirmation, to the list settled without the row. */
  async delete(name: string, index: number): Promise<void> {
    const row = await this.select(index);
    await this.ui.click('.detail-pane button[aria-label="Delete item"]');
    const dialog = 'dialog[open][aria-label="Delete Item"]';
    await this.ui.waitFor(dialog);
    await this.timed(name, { rows: this.n - 1, startOn: "click", absent: `${rowOf(row.id)}, ${dialog}` }, () => this.ui.click(`${dialog} button.btn-danger`, "Delete"));
    this.rows = this.rows.filter((item) => item.id !== row.id);
  }

  /** Settings, Import backup…, the password, Replace Vault, to the list settled as the backup's. */
  async import(name: string, backup: { file: string; rows: ItemSummary[] }): Promise<void> {
    await this.ui.click('button[title="Settings (Ctrl+,)"]');
    await this.ui.waitFor('dialog[open][aria-label="Settings"]');
    await this.ui.chooseBackup(backup.file);
    const dialog = 'dialog[open][aria-label="Import Backup"]';
    await this.ui.waitFor(dialog, 30_000);
    await this.ui.fill("#import-pwd", this.password);
    const gone = this.rows.filter((item) => !backup.rows.some((b) => b.id === item.id)).at(-1);
    // Settings closes once the new list has been handed to the page.
    const absent = ["dialog[open]", ...(gone ? [rowOf(gone.id)] : [])].join(", ");
    await this.timed(name, { rows: backup.rows.length, startOn: "click", present: rowOf(backup.rows.at(-1)!.id), absent }, () =>
      this.ui.click(`${dialog} button[type="submit"]`, "Replace Vault"),
    );
    this.rows = backup.rows;
    const order = await this.ui.run(
      ([first, last]: [string, string]) => {
        const rows = document.querySelectorAll<HTMLElement>(".item-row");
        return rows[0]?.dataset.id === first && rows[rows.length - 1]?.dataset.id === last;
      },
      [this.rows[0].id, this.rows.at(-1)!.id] as [string, string],
    );
    if (!order) throw new Error(`${name}: the list's first and last rows are not the backup's`);
  }

  /** Every flow, in an order that gives each its case: the first save after a replacement. */
  async all(): Promise<void> {
    await this.firstBuild();
    await this.keystrokeDuringBuild();
    await this.searchDuringBuild();
    await this.save("save, the first after the first build", 2, "r1");
    await this.save("save, a later one", 3, "r2");
    await this.delete("delete", 4);
    await this.import("import sharing the rows on screen", this.vaults.shared);
    await this.save("save, the first after an import", 2, "r3");
    await this.save("save, a later one after an import", 3, "r4");
    await this.import("import of the same backup again", this.vaults.shared);
    await this.import("import of all-new ids", this.vaults.fresh);
    await this.delete("delete, the first after an import", 4);
  }
}
