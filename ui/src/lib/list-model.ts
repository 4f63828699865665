// list-model.ts — what the item list renders: which rows are in the page and in which groups,
// which of them are shown, what a new list or search builds at once and what each later step
// builds. A row is built once for its id and its summary, and kept while both stay: a reply
// that keeps an unchanged summary costs its row nothing, wherever it lands. What a change must
// have at once is only what the new list shows in the viewport, found from the new list's own
// anchor (the selected row or a row that was on screen and stays shown); a list that keeps
// nothing on screen starts at its top. Everything else comes in steps, the shown rows first, in
// list order, then the hidden ones. Pure: no page access.
import type { ItemSummary } from "./api/types";
import { RowGroups, type RowGroup } from "./row-groups";
import { sameSummary } from "./summaries";

// At most a row's height with the list's 4 px gap (rows are 50-56 px tall, by the engine's
// fonts): a count from it errs by a few rows more, never a gap on screen.
const ROW_PITCH_PX = 54;

/** The rows a viewport of this height holds, a part-shown one included. */
export function screenRows(heightPx: number): number {
  return Math.max(1, Math.ceil(heightPx / ROW_PITCH_PX) + 1);
}

/** The list on screen just before a change. */
export interface Viewport {
  /** The ids of the shown rows on screen, top first. */
  readonly inView: readonly string[];
  /** The selected id when its row is on screen, else null. */
  readonly selectedInView: string | null;
  /** The rows the viewport holds. */
  readonly rows: number;
}

/** What the page does for one change or step. */
export interface ListChange {
  /** Every group, in page order; a group that is the same object as before is unchanged. */
  readonly groups: readonly RowGroup[];
  /** Rows to take out of the page: their id left the list. */
  readonly removed: readonly string[];
  /** Rows in the page whose summary changed: shown anew in their element. */
  readonly changed: readonly string[];
  /** Rows already in the page that are now hidden, or shown again. */
  readonly hidden: readonly string[];
  readonly revealed: readonly string[];
  /** The row to keep where it stands on screen (null: the page's own choice). */
  readonly anchor: string | null;
  /** Nothing on screen stays: the list starts at its top. */
  readonly toTop: boolean;
  /** Rows built or shown again. */
  readonly done: number;
  /** Whether a step is left. */
  readonly more: boolean;
}

export class ListModel {
  private items: readonly ItemSummary[] = [];
  private shown: readonly ItemSummary[] = [];
  // null: every listed row is shown.
  private shownIds: ReadonlySet<string> | null = null;
  // The rows in the page, with the summary each was built from; and those of them not hidden.
  private readonly builtFrom = new Map<string, ItemSummary>();
  private readonly visible = new Set<string>();
  // Every entry before these positions is shown (of `shown`) or built (of `items`).
  private shownFrom = 0;
  private itemsFrom = 0;
  private readonly grouping = new RowGroups();
  private groups: readonly RowGroup[] = [];

  /** Takes the whole list and its shown rows (the same order), with the viewport before them. */
  update(items: readonly ItemSummary[], shown: readonly ItemSummary[], view: Viewport): ListChange {
    const removed: string[] = [];
    const changed: string[] = [];
    let regroup = false;
    if (items !== this.items) {
      const listed = new Map<string, ItemSummary>();
      for (const item of items) listed.set(item.id, item);
      for (const [id, from] of this.builtFrom) {
        const now = listed.get(id);
        if (now === from) continue;
        if (now !== undefined && sameSummary(now, from)) {
          this.builtFrom.set(id, now);
          continue;
        }
        if (now !== undefined) {
          this.builtFrom.set(id, now);
          changed.push(id);
          continue;
        }
        removed.push(id);
        this.builtFrom.delete(id);
        this.visible.delete(id);
      }
      this.items = items;
      this.itemsFrom = 0;
      regroup = true;
    }
    const hidden: string[] = [];
    if (shown !== this.shown || regroup) {
      this.shownIds = shown.length === items.length ? null : new Set(shown.map((item) => item.id));
      for (const id of this.visible) {
        if (this.isShown(id)) continue;
        this.visible.delete(id);
        hidden.push(id);
      }
      this.shown = shown;
      this.shownFrom = 0;
    }

    const anchor = this.anchorOf(view);
    const at = anchor === null ? 0 : shown.findIndex((item) => item.id === anchor);
    const revealed: string[] = [];
    let done = 0;
    for (let i = Math.max(0, at - view.rows); i < Math.min(shown.length, at + 2 * view.rows); i++) {
      const placed = this.place(shown[i], revealed);
      if (placed !== "already") done++;
      if (placed === "built") regroup = true;
    }
    this.skipDone();
    if (regroup) this.groups = this.grouping.regroup(this.builtOrder());
    return { groups: this.groups, removed, changed, hidden, revealed, anchor, toTop: anchor === null, done, more: !this.complete };
  }

  /** Builds or shows again up to `count` more rows, the shown ones first. */
  step(count: number): ListChange {
    const revealed: string[] = [];
    let done = 0;
    let regroup = false;
    while (done < count && this.shownFrom < this.shown.length) {
      if (this.place(this.shown[this.shownFrom], revealed) === "built") regroup = true;
      done++;
      this.skipDone();
    }
    while (done < count && this.itemsFrom < this.items.length) {
      this.builtFrom.set(this.items[this.itemsFrom].id, this.items[this.itemsFrom]);
      regroup = true;
      done++;
      this.skipDone();
    }
    if (regroup) this.groups = this.grouping.regroup(this.builtOrder());
    return { groups: this.groups, removed: [], changed: [], hidden: [], revealed, anchor: null, toTop: false, done, more: !this.complete };
  }

  get complete(): boolean {
    return this.shownFrom >= this.shown.length && this.itemsFrom >= this.items.length;
  }

  /** The summary a row in the page was built from. */
  summary(id: string): ItemSummary | undefined {
    return this.builtFrom.get(id);
  }

  /** Whether the row is in the page and shown. */
  isVisible(id: string): boolean {
    return this.visible.has(id);
  }

  /** Whether the row is shown and every shown row above it is too: it stands where it stays. */
  isPlaced(id: string): boolean {
    if (!this.visible.has(id)) return false;
    const at = this.shown.findIndex((item) => item.id === id);
    return at >= 0 && at < this.shownFrom;
  }

  isListed(id: string): boolean {
    return this.builtFrom.has(id) || this.items.some((item) => item.id === id);
  }

  private isShown(id: string): boolean {
    return this.shownIds === null ? true : this.shownIds.has(id);
  }

  // The selected row if it was on screen and stays shown, else the first row on screen that stays.
  private anchorOf(view: Viewport): string | null {
    const stays = (id: string) => this.builtFrom.has(id) && this.isShown(id);
    if (view.selectedInView !== null && stays(view.selectedInView)) return view.selectedInView;
    return view.inView.find(stays) ?? null;
  }

  private place(item: ItemSummary, revealed: string[]): "already" | "shown" | "built" {
    if (this.visible.has(item.id)) return "already";
    this.visible.add(item.id);
    if (this.builtFrom.has(item.id)) {
      revealed.push(item.id);
      return "shown";
    }
    this.builtFrom.set(item.id, item);
    return "built";
  }

  private skipDone(): void {
    while (this.shownFrom < this.shown.length && this.visible.has(this.shown[this.shownFrom].id)) this.shownFrom++;
    while (this.itemsFrom < this.items.length && this.builtFrom.has(this.items[this.itemsFrom].id)) this.itemsFrom++;
  }

  private builtOrder(): string[] {
    const ids: string[] = [];
    for (const item of this.items) if (this.builtFrom.has(item.id)) ids.push(item.id);
    return ids;
  }
}
