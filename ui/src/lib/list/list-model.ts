// list-model.ts — what the item list renders: which rows are in the page and in which groups,
// which of them are shown, what a new list or search builds at once and what each later step
// builds. A row is built once for its id and its summary, and kept while both stay: a reply
// that keeps an unchanged summary costs its row nothing, wherever it lands. The model decides
// the one row the page holds in place over each change and step (the anchor: the selected row
// if it was on screen and stays shown, else the first row on screen that stays), at any scroll
// offset, and what a change must have at once: the new list's screens about that anchor, so
// whatever stood on screen around it is there; a list that keeps nothing on screen starts at
// its top. Everything else comes in steps, the shown rows first, in list order, then the hidden
// ones. A narrowing hides at once only the rows that go about that anchor (the screens it can
// show); the others that go are hidden in the steps, before anything else, while they stand off
// screen. Pure: no page access.
import type { ItemSummary } from "../api/types";
import { RowGroups, type RowGroup } from "./row-groups";
import { sameSummary } from "./summaries";

// At most a row's height with the list's 4 px gap (rows are 50-56 px tall, by the engine's
// fonts): a count from it errs by a few rows more, never a gap on screen.
const ROW_PITCH_PX = 54;

// Rows that go above a search's first match are hidden at once up to this many (the list then
// starts at its top); more, and the first match is held at the top of the screen while the steps
// hide them: WebKitGTK takes some 50 us a row to take one out of the layout.
export const HIDE_AT_ONCE = 300;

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
  /** The row to keep where it stands on screen, whatever comes above it (null: none on screen). */
  readonly anchor: string | null;
  /** Nothing on screen stays: the list starts at its top. */
  readonly toTop: boolean;
  /**
   * The anchor (the first shown row) goes to the top of the screen, rows still to hide above it:
   * the screen shows it and the rows after it alone, though they may not fill a screen (the
   * page then makes room below them, else the scroll's end would bring the rows above on screen).
   */
  readonly anchorAtTop: boolean;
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
  // Rows not hidden yet that the search or filter no longer shows: the steps hide them first.
  private readonly leaving = new Set<string>();
  // The first shown row is held at the top of the screen until the rows above it are hidden.
  private heldAtTop = false;
  // Each listed id's place in `items`: whether an id is listed is asked for every selection.
  private position: ReadonlyMap<string, number> = new Map();
  // Every entry before these positions is shown (of `shown`) or built (of `items`).
  private shownFrom = 0;
  private itemsFrom = 0;
  private readonly grouping = new RowGroups();
  private groups: readonly RowGroup[] = [];

  /**
   * Takes the whole list and its shown rows (the same order), with the viewport before them.
   * `hideAtOnce`: the rows the page can take out of the layout within a step's budget; when no
   * more rows than that go, every one of them is hidden at once.
   */
  update(items: readonly ItemSummary[], shown: readonly ItemSummary[], view: Viewport, hideAtOnce = 0): ListChange {
    const removed: string[] = [];
    const changed: string[] = [];
    let regroup = false;
    if (items !== this.items) {
      const position = new Map<string, number>();
      items.forEach((item, i) => position.set(item.id, i));
      for (const [id, from] of this.builtFrom) {
        const place = position.get(id);
        const now = place === undefined ? undefined : items[place];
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
        this.leaving.delete(id);
      }
      this.items = items;
      this.position = position;
      this.itemsFrom = 0;
      regroup = true;
    }
    const hidden: string[] = [];
    if (shown !== this.shown || regroup) {
      this.shownIds = shown.length === items.length ? null : new Set(shown.map((item) => item.id));
      this.leaving.clear();
      for (const id of this.visible) if (!this.isShown(id)) this.leaving.add(id);
      this.shown = shown;
      this.shownFrom = 0;
    }

    const all = this.leaving.size <= hideAtOnce;
    let anchor = this.anchorOf(view);
    let anchorAtTop = false;
    if (anchor === null && !all && shown.length > 0 && this.leavingBefore(0) > HIDE_AT_ONCE) {
      anchor = shown[0].id;
      anchorAtTop = true;
    }
    this.heldAtTop = anchorAtTop;
    const at = anchor === null ? 0 : this.shownIndex(anchor);
    if (all) for (const id of [...this.leaving]) this.hide(id, hidden);
    else this.hideAbout(at, view.rows, anchor === null ? "from the top" : anchorAtTop ? "below" : "about", hidden);
    const revealed: string[] = [];
    const around = this.placeAround(at, view.rows, revealed);
    if (around.built) regroup = true;
    if (regroup) this.groups = this.grouping.regroup(this.builtOrder());
    return { groups: this.groups, removed, changed, hidden, revealed, anchor, toTop: anchor === null, anchorAtTop, done: around.done, more: !this.complete };
  }

  /**
   * Builds or shows at once the screens about a shown row the page is to bring into view (a key
   * moved the selection there), so that wherever the row lands its neighbours are there with
   * it; the anchor holds the screen until then. Null while the row is not shown.
   */
  around(id: string, view: Viewport): ListChange | null {
    const at = this.shownIndex(id);
    if (at < 0) return null;
    this.heldAtTop = false;
    const anchor = this.anchorOf(view);
    const hidden: string[] = [];
    this.hideAbout(at, view.rows, "about", hidden);
    const revealed: string[] = [];
    const { done, built } = this.placeAround(at, view.rows, revealed);
    if (built) this.groups = this.grouping.regroup(this.builtOrder());
    return { groups: this.groups, removed: [], changed: [], hidden, revealed, anchor, toTop: false, anchorAtTop: false, done: done + hidden.length, more: !this.complete };
  }

  /**
   * Hides at once every row that goes and is still in the page, for a scroll of the user's that
   * begins meanwhile: it may take the screen to any of them (the scroll bar, End), and the steps
   * wait for its end. Null when none is left.
   */
  hideLeaving(view: Viewport): ListChange | null {
    if (this.leaving.size === 0) return null;
    this.heldAtTop = false;
    // The screen may hold only rows that go (the engine moved it before the scroll's event):
    // then the first shown row after its top keeps its place.
    const anchor = this.anchorOf(view) ?? this.firstShownFrom(view.inView[0]);
    const hidden: string[] = [];
    for (const id of [...this.leaving]) this.hide(id, hidden);
    return { groups: this.groups, removed: [], changed: [], hidden, revealed: [], anchor, toTop: false, anchorAtTop: false, done: hidden.length, more: !this.complete };
  }

  /** Whether rows that go are still in view, to be hidden in the next steps. */
  get hiding(): boolean {
    return this.leaving.size > 0;
  }

  /** The rows that go but are not hidden yet. */
  get goingIds(): ReadonlySet<string> {
    return this.leaving;
  }

  /** Builds or shows again up to `count` more rows, the shown ones first; `view` is the list now. */
  step(count: number, view: Viewport): ListChange {
    const revealed: string[] = [];
    const hidden: string[] = [];
    let done = 0;
    let regroup = false;
    for (const id of this.leaving) {
      if (done >= count) break;
      this.hide(id, hidden);
      done++;
    }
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
    // A first match held at the top stays there while the steps hide the rows above it.
    const anchorAtTop = this.heldAtTop && this.shown.length > 0;
    const anchor = anchorAtTop ? this.shown[0].id : this.anchorOf(view);
    if (this.leaving.size === 0) this.heldAtTop = false;
    return { groups: this.groups, removed: [], changed: [], hidden, revealed, anchor, toTop: false, anchorAtTop, done, more: !this.complete };
  }

  /** The listed rows: every one is built in the end. */
  get length(): number {
    return this.items.length;
  }

  get complete(): boolean {
    return this.leaving.size === 0 && this.shownFrom >= this.shown.length && this.itemsFrom >= this.items.length;
  }

  /** The summary a row in the page was built from. */
  summary(id: string): ItemSummary | undefined {
    return this.builtFrom.get(id);
  }

  /** Whether the row is in the page and shown. */
  isVisible(id: string): boolean {
    return this.visible.has(id);
  }

  isListed(id: string): boolean {
    return this.position.has(id);
  }

  /** The first or the last shown row, if any. */
  shownEnd(end: "first" | "last"): string | null {
    return (end === "first" ? this.shown[0] : this.shown.at(-1))?.id ?? null;
  }

  /** Whether the row is listed and passes the search and the filter. */
  isShown(id: string): boolean {
    return this.shownIds === null ? this.isListed(id) : this.shownIds.has(id);
  }

  // The selected row if it was on screen and stays shown, else the first row on screen that
  // stays: for a change, a step and a key's scroll alike.
  private anchorOf(view: Viewport): string | null {
    const stays = (id: string) => this.builtFrom.has(id) && this.isShown(id);
    if (view.selectedInView !== null && stays(view.selectedInView)) return view.selectedInView;
    return view.inView.find(stays) ?? null;
  }

  // A screen above the row and two from it down: enough for the row at either edge of the
  // screen, or anywhere between.
  private placeAround(at: number, rows: number, revealed: string[]): { done: number; built: boolean } {
    let done = 0;
    let built = false;
    for (let i = Math.max(0, at - rows); i < Math.min(this.shown.length, at + 2 * rows); i++) {
      const placed = this.place(this.shown[i], revealed);
      if (placed !== "already") done++;
      if (placed === "built") built = true;
    }
    this.skipDone();
    return { done, built };
  }

  // The rows that go between the shown ones a screen above `at` and two below, where the screen
  // about the anchor can reach: from the list's top when the list starts there or the screen
  // above reaches the first shown row, from `at` itself when that row goes to the top of the
  // screen; to the list's end when the screens below reach the last shown row.
  private hideAbout(at: number, rows: number, reach: "from the top" | "about" | "below", hidden: string[]): void {
    if (this.leaving.size === 0) return;
    const shown = this.shown;
    const first = reach === "below" ? at : at - rows;
    const last = at + 2 * rows;
    const from = reach === "from the top" || first < 0 || (first === 0 && reach === "about") ? -1 : (this.position.get(shown[first].id) as number);
    const to = last >= shown.length - 1 ? Infinity : (this.position.get(shown[last].id) as number);
    for (const id of this.leaving) {
      const place = this.position.get(id) ?? -1;
      if (place >= from && place <= to) this.hide(id, hidden);
    }
  }

  // The first shown row at or after the listed row `id` that is in the page.
  private firstShownFrom(id: string | undefined): string | null {
    const place = id === undefined ? undefined : this.position.get(id);
    if (place === undefined) return null;
    let low = 0;
    let high = this.shown.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if ((this.position.get(this.shown[mid].id) as number) < place) low = mid + 1;
      else high = mid;
    }
    for (let i = low; i < this.shown.length; i++) if (this.visible.has(this.shown[i].id)) return this.shown[i].id;
    return null;
  }

  // The rows that go above the shown row at `at`.
  private leavingBefore(at: number): number {
    const limit = this.position.get(this.shown[at].id) as number;
    let count = 0;
    for (const id of this.leaving) if ((this.position.get(id) ?? -1) < limit) count++;
    return count;
  }

  private hide(id: string, hidden: string[]): void {
    this.leaving.delete(id);
    this.visible.delete(id);
    hidden.push(id);
  }

  private shownIndex(id: string): number {
    return this.shown.findIndex((item) => item.id === id);
  }

  private place(item: ItemSummary, revealed: string[]): "already" | "shown" | "built" {
    if (this.visible.has(item.id)) {
      this.leaving.delete(item.id);
      return "already";
    }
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
