// list-binding.ts — the item list's model and view bound together for ItemList: a new list or
// search becomes one change, the rest comes in timed steps, and the selection is marked, brought
// into view and followed by the focus.
import type { ItemSummary } from "../../api/types";
import { ListModel, screenRows, type ListChange } from "../../list-model";
import { inTimedSteps, type StepBudget } from "../../stepped-growth";
import { ListView } from "./list-view";

// One step per frame, each sized to what the last ones cost, down to a single row: typing is
// answered between steps in either engine.
const STEP_BUDGET: StepBudget = { budgetMs: 50, start: 100, min: 1, max: 2000 };

export class ListBinding {
  private readonly model = new ListModel();
  private readonly view: ListView;
  private stopSteps: (() => void) | null = null;
  private viewHeight = 0;
  private readonly resize: ResizeObserver | null = null;
  private selected: string | null = null;
  // A selection to bring into view once its row stands where it stays.
  private pendingScroll: string | null = null;

  constructor(
    private readonly list: HTMLElement,
    onselect: (id: string) => void,
  ) {
    this.view = new ListView(list, this.model, onselect);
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
    const rows = screenRows(this.viewHeight > 0 ? this.viewHeight : window.innerHeight);
    this.applied(this.model.update(items, shown, this.view.viewport(rows)));
    if (this.stopSteps !== null || this.model.complete) return;
    this.stopSteps = inTimedSteps(STEP_BUDGET, (count) => {
      const change = this.model.step(count);
      this.applied(change);
      if (!change.more) this.stopSteps = null;
      return { done: change.done, more: change.more };
    });
  }

  /**
   * Keyboard moves of the selection bring the row into view (a clicked row already is). A
   * selection that falls to another item because its own left the list (a delete, an import)
   * leaves the scroll alone.
   */
  select(id: string | null): void {
    const former = this.selected;
    this.selected = id;
    this.view.select(id);
    if (former !== null && id !== former && !this.model.isListed(former)) return;
    this.pendingScroll = id;
    this.settle();
  }

  private applied(change: ListChange): void {
    this.view.apply(change);
    this.settle();
  }

  private settle(): void {
    const pending = this.pendingScroll;
    if (pending !== null && this.model.isPlaced(pending)) {
      this.pendingScroll = null;
      this.view.row(pending)?.scrollIntoView?.({ block: "nearest" });
    }
    this.focusSelected();
  }

  // The focus on a row follows the selection: a key that selects a row not built or not shown
  // yet (End during the first build) hands the focus on once the row is there, instead of
  // leaving it on a row no longer selected (and out of the tab order).
  private focusSelected(): void {
    const active = document.activeElement;
    if (this.selected === null || !(active instanceof HTMLElement) || !this.list.contains(active)) return;
    if (active.dataset.id === undefined || active.dataset.id === this.selected) return;
    const row = this.view.row(this.selected);
    if (row !== undefined && !row.hidden) row.focus({ preventScroll: true });
  }
}
