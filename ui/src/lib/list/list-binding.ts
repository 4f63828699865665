// list-binding.ts — the item list's model and view bound together for ItemList: a new list or
// search becomes one change, the rest comes in timed steps, each read against the list on screen
// so the model's anchor holds it, and the selection (which the view keeps) is brought into view
// and followed by the focus.
import type { ItemSummary } from "../api/types";
import { ListModel, screenRows, type ListChange, type Viewport } from "./list-model";
import { fitCost, inTimedSteps, type StepBudget, type StepCost } from "../stepped-growth";
import { ListView } from "./list-view";

// One step per frame, each sized to what the last ones cost, down to a single row: typing is
// answered between steps in either engine. Yet a build of the whole list takes at most about
// 200 frames (50 rows a step at 10,000, which either engine builds within the budget).
const STEP_BUDGET: StepBudget = { budgetMs: 50, start: 100, min: 1, max: 2000, turns: 200 };

// What hiding rows at once may add to a change's fixed cost, in a keystroke's frame or a step's.
const HIDE_AT_ONCE_MS = 30;
// What hiding a row may cost for a narrowing to hide many at once: Chromium takes some 3.5 us,
// WebKitGTK 20-50 (where its narrowings keep to the steps).
const CHEAP_ROW_MS = 0.01;
// The steps that hid rows that the cost of hiding one is read from.
const HIDE_SAMPLES = 8;
// The most rows a step hides to learn that cost: some 20 ms in the engine that hides slowly.
const HIDE_PROBE_MAX = 400;

export class ListBinding {
  private readonly model = new ListModel();
  private readonly view: ListView;
  private stopSteps: (() => void) | null = null;
  // What the steps that only hid rows cost, their style and layout included: a line through
  // them gives what hiding one more row costs this engine. The engines differ some tenfold: one
  // hides every row a narrowing takes out within a frame, the other takes some 50 us a row,
  // so its narrowings hide the rows about the screen at once and the rest in steps.
  private readonly hideCosts: StepCost[] = [];
  private viewHeight = 0;
  private readonly resize: ResizeObserver | null = null;
  // A selection to bring into view once its row is shown (one hidden by the search waits).
  private pendingScroll: string | null = null;

  constructor(
    private readonly list: HTMLElement,
    onselect: (id: string) => void,
  ) {
    // The rows a narrowing has yet to hide go before a scroll of the user's moves the list.
    this.view = new ListView(
      list,
      this.model,
      onselect,
      () => {
        const change = this.model.hideLeaving(this.viewport());
        if (change !== null) this.view.apply(change);
      },
      (key) => this.toListEnd(key),
    );
    if (typeof ResizeObserver === "function") {
      // Read when the layout is fresh, never forced.
      this.resize = new ResizeObserver((entries) => (this.viewHeight = entries[0]?.contentRect.height ?? this.viewHeight));
      this.resize.observe(list);
    }
  }

  destroy(): void {
    this.stopSteps?.();
    this.resize?.disconnect();
    this.view.destroy();
  }

  /** A new list or search. */
  show(items: readonly ItemSummary[], shown: readonly ItemSummary[]): void {
    this.applied(this.model.update(items, shown, this.viewport(), this.hideAtOnce()));
    if (this.stopSteps !== null || this.model.complete) return;
    this.stopSteps = inTimedSteps(STEP_BUDGET, (count) => {
      // Nothing is built during a scroll of the user's: rows built above the view would move it,
      // and the scroll that takes them back would end the user's. The next step holds what is
      // on screen once that scroll has ended (a step that does nothing is no measure of one).
      if (this.view.userScrolling) return { done: 0, more: true, whole: this.model.length };
      const change = this.model.step(this.stepSize(count), this.viewport());
      const began = performance.now();
      this.applied(change);
      if (change.hidden.length > 0 && change.done === change.hidden.length) this.learnHideCost(change.hidden.length, began);
      if (!change.more) this.stopSteps = null;
      return { done: change.done, more: change.more, whole: this.model.length };
    });
  }

  // The rows that go come first: all of them in this step where the page hides that many
  // cheaply; until that is known, a step four times the last that hid rows, so that two steps
  // of different sizes part the cost of a row from the step's own.
  private stepSize(count: number): number {
    const going = this.model.goingIds.size;
    if (going === 0) return count;
    const fit = fitCost(this.hideCosts);
    if (going <= this.hideAtOnce(fit)) return Math.max(count, going);
    const last = this.hideCosts.at(-1);
    return fit !== null && !fit.sloped && last !== undefined ? Math.max(count, Math.min(HIDE_PROBE_MAX, 4 * last.count)) : count;
  }

  // The rows that go that the page can take out of the layout at once, as measured so far;
  // none where a row costs more than a few microseconds, since such a frame's rendering grows
  // with them too, past what the script sees.
  private hideAtOnce(fit = fitCost(this.hideCosts)): number {
    const perRow = fit?.perEntry;
    return perRow === undefined || perRow > CHEAP_ROW_MS ? 0 : Math.floor(HIDE_AT_ONCE_MS / perRow);
  }

  // A step that only hid rows: its change, and the style and layout it leaves, forced now
  // instead of in the frame.
  private learnHideCost(rows: number, began: number): void {
    void this.list.scrollHeight;
    this.hideCosts.push({ count: rows, ms: performance.now() - began });
    if (this.hideCosts.length > HIDE_SAMPLES) this.hideCosts.shift();
  }

  /**
   * Keyboard moves of the selection bring the row into view (a clicked row already is). So does
   * a selection that a reply moved to another row because its own left the list (a delete, an
   * import). The first and the last shown row take the list to its own ends.
   */
  select(id: string | null): void {
    this.view.select(id);
    this.pendingScroll = id;
    this.settle();
  }

  // Home or End on the list box while rows are still to build or hide: the engine would jump (or
  // glide) past rows not built yet, and a frame would show the runs on either side of them
  // together. The page takes the list there itself instead, with the screens at that end built.
  private toListEnd(key: string): boolean {
    if (this.model.complete || (key !== "Home" && key !== "End")) return false;
    const id = this.model.shownEnd(key === "Home" ? "first" : "last");
    const change = id === null ? null : this.model.around(id, this.viewport());
    if (id === null || change === null) return false;
    this.view.apply(change);
    this.showEnd(id, key === "Home" ? "first" : "last");
    return true;
  }

  private applied(change: ListChange): void {
    this.view.apply(change);
    this.settle();
  }

  private viewport(): Viewport {
    return this.view.viewport(screenRows(this.viewHeight > 0 ? this.viewHeight : window.innerHeight));
  }

  // A selection moved by a key (End during a build, too) is brought in with its screens about
  // it built at once, so it lands among its neighbours and the next steps hold it there.
  private settle(): void {
    const pending = this.pendingScroll;
    const change = pending === null || !this.model.isShown(pending) ? null : this.model.around(pending, this.viewport());
    if (pending !== null && change !== null) {
      this.pendingScroll = null;
      if (change.done > 0) this.view.apply(change);
      if (this.model.shownEnd("first") === pending) this.showEnd(pending, "first");
      else if (this.model.shownEnd("last") === pending) this.showEnd(pending, "last");
      else {
        this.view.row(pending)?.scrollIntoView?.({ block: "nearest" });
        this.view.hold(pending);
      }
    }
    this.focusSelected();
  }

  // The first or the last shown row shows the list's own end, its padding and all.
  private showEnd(id: string, end: "first" | "last"): void {
    if (end === "first") this.view.toTop();
    else this.view.toEnd();
    this.view.hold(id);
  }

  // The focus on a row follows the selection: a key that selects a row not built or not shown
  // yet (End during the first build) hands the focus on once the row is there, instead of
  // leaving it on a row no longer selected (and out of the tab order).
  private focusSelected(): void {
    const active = document.activeElement;
    const selected = this.view.selected;
    if (selected === null || !(active instanceof HTMLElement) || !this.list.contains(active)) return;
    if (active.dataset.id === undefined || active.dataset.id === selected) return;
    const row = this.view.row(selected);
    if (row !== undefined && !row.hidden) row.focus({ preventScroll: true });
  }
}
