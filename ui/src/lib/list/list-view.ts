// list-view.ts — the item list's rows and group boxes in the page, made to match the list model.
// A row is one element for as long as the model keeps it: moving it to another group moves the
// element (insertBefore keeps it), and the focus, which a move drops, is put back. A group whose
// object did not change is not walked. One click and one key handler on the list serve every
// row. The view owns the selection's mark. The row the model names as the change's anchor
// stays where it stood on screen, at any scroll offset.
import type { ListChange, ListModel, Viewport } from "./list-model";
import type { RowGroup } from "./row-groups";
import { createItemRow, rowOfEvent, setRowSelected, showSummary } from "./item-row";

export class ListView {
  private readonly rows = new Map<string, HTMLElement>();
  private readonly boxes = new Map<number, { box: HTMLElement; group: RowGroup | null }>();
  // A row's group is the box it stands in: no table of 10,000 ids for it.
  private readonly keyOfBox = new Map<Element, number>();
  // The selected id: its row carries the mark, and rows built later take it as they are made.
  #selected: string | null = null;
  // The last change's anchor and where it stands on screen. A row off screen skips its layout
  // at an estimated height and takes its own once near the screen, in the frame that paints
  // it: rows shown above the anchor would push it there. Their groups' new sizes are seen
  // after that layout and before the paint, and the scroll takes the anchor back; until the
  // user scrolls.
  #held: { row: HTMLElement; top: number } | null = null;
  readonly #sizes: ResizeObserver | null = null;

  constructor(
    private readonly list: HTMLElement,
    private readonly model: ListModel,
    private readonly onselect: (id: string) => void,
  ) {
    list.addEventListener("click", this.onclick);
    list.addEventListener("keydown", this.onkeydown);
    list.addEventListener("scroll", this.onscroll, { passive: true });
    if (typeof ResizeObserver === "function") this.#sizes = new ResizeObserver(() => this.keepHeld());
  }

  destroy(): void {
    this.#sizes?.disconnect();
    this.#held = null;
    this.list.removeEventListener("click", this.onclick);
    this.list.removeEventListener("keydown", this.onkeydown);
    this.list.removeEventListener("scroll", this.onscroll);
    for (const { box } of this.boxes.values()) box.remove();
    this.boxes.clear();
    this.keyOfBox.clear();
    this.rows.clear();
  }

  row(id: string): HTMLElement | undefined {
    return this.rows.get(id);
  }

  /** The shown rows on screen and whether the selected one is among them; none without a layout. */
  viewport(rows: number): Viewport {
    const inView: string[] = [];
    const view = this.list.getBoundingClientRect();
    if (view.height > 0) {
      for (let row = this.firstOnScreen(view.top); row !== null && inView.length <= rows; row = this.nextShown(row)) {
        if (row.getBoundingClientRect().top >= view.bottom) break;
        inView.push(row.dataset.id as string);
      }
    }
    const selected = this.#selected === null ? undefined : this.rows.get(this.#selected);
    const onScreen = selected !== undefined && !selected.hidden && view.height > 0 && overlaps(selected.getBoundingClientRect(), view);
    return { inView, selectedInView: onScreen ? this.#selected : null, rows };
  }

  get selected(): string | null {
    return this.#selected;
  }

  /** Marks the selected row; rows built later take the mark as they are made. */
  select(id: string | null): void {
    if (id === this.#selected) return;
    const former = this.#selected === null ? undefined : this.rows.get(this.#selected);
    if (former !== undefined) setRowSelected(former, false);
    this.#selected = id;
    const row = id === null ? undefined : this.rows.get(id);
    if (row !== undefined) setRowSelected(row, true);
  }

  /** Holds the row where it stands now (a row just scrolled into view), as a change's anchor is held. */
  hold(id: string): void {
    const row = this.rows.get(id);
    this.#held = row === undefined || row.hidden ? null : { row, top: row.getBoundingClientRect().top };
  }

  /** Makes the page match `change`, keeping the focus and the anchor row where they were. */
  apply(change: ListChange): void {
    const active = document.activeElement;
    const focused = active instanceof HTMLElement && this.list.contains(active) ? active.dataset.id : undefined;
    const anchor = change.anchor === null ? undefined : this.rows.get(change.anchor);
    const anchorTop = anchor === undefined || anchor.hidden ? undefined : anchor.getBoundingClientRect().top;

    const touched = new Set<number>();
    // A box that loses every row leaves the page with them in one change, not one a row: an
    // import that replaces the list would otherwise take out ten thousand rows one by one.
    const leaving = new Map<Element, number>();
    for (const id of change.removed) {
      const box = this.rows.get(id)?.parentElement;
      if (box) leaving.set(box, (leaving.get(box) ?? 0) + 1);
    }
    for (const [box, count] of leaving) if (count === box.childElementCount) box.remove();
    for (const id of change.removed) {
      const row = this.rows.get(id);
      if (row === undefined) continue;
      const key = this.groupKey(row);
      if (key !== undefined) touched.add(key);
      row.remove();
      this.rows.delete(id);
    }
    for (const id of change.changed) {
      const row = this.rows.get(id);
      const item = this.model.summary(id);
      if (row !== undefined && item !== undefined) showSummary(row, item);
    }
    for (const [ids, hidden] of [[change.hidden, true], [change.revealed, false]] as const) {
      for (const id of ids) {
        const row = this.rows.get(id);
        if (row === undefined) continue;
        row.hidden = hidden;
        const key = this.groupKey(row);
        if (key !== undefined) touched.add(key);
      }
    }
    this.placeGroups(change.groups, touched);

    this.#held = null;
    if (change.toTop) this.list.scrollTop = 0;
    else if (anchor !== undefined && anchorTop !== undefined && anchor.isConnected && !anchor.hidden) {
      // Rows built or shown above it push it down: the scroll takes it back (down to the top).
      this.#held = { row: anchor, top: anchorTop };
      this.keepHeld();
    }
    if (focused !== undefined && document.activeElement !== this.rows.get(focused)) {
      const row = this.rows.get(focused);
      if (row !== undefined && !row.hidden) row.focus({ preventScroll: true });
    }
  }

  private placeGroups(groups: readonly RowGroup[], touched: Set<number>): void {
    const keys = new Set<number>();
    for (const group of groups) {
      keys.add(group.key);
      let entry = this.boxes.get(group.key);
      if (entry === undefined) {
        const box = document.createElement("div");
        box.className = "row-group";
        this.#sizes?.observe(box);
        entry = { box, group: null };
        this.boxes.set(group.key, entry);
        this.keyOfBox.set(box, group.key);
      }
      if (entry.group !== group || touched.has(group.key)) {
        this.fill(entry.box, group);
        entry.group = group;
        touched.add(group.key);
      }
    }
    for (const [key, { box }] of this.boxes) {
      if (keys.has(key)) continue;
      this.#sizes?.unobserve(box);
      box.remove();
      this.boxes.delete(key);
      this.keyOfBox.delete(box);
    }
    // The boxes in order, after whatever else the list holds (its empty text).
    let next: HTMLElement | null = null;
    for (let i = groups.length - 1; i >= 0; i--) {
      const entry = this.boxes.get(groups[i].key) as { box: HTMLElement; group: RowGroup };
      if (entry.box.parentNode !== this.list || entry.box.nextSibling !== next) this.list.insertBefore(entry.box, next);
      next = entry.box;
      // A group with no row shown leaves the column, so the gaps stay those between shown rows.
      if (touched.has(groups[i].key)) {
        const empty = !groups[i].ids.some((id) => this.model.isVisible(id));
        if (entry.box.hidden !== empty) entry.box.hidden = empty;
      }
    }
  }

  private fill(box: HTMLElement, group: RowGroup): void {
    let cursor = box.firstElementChild;
    for (const id of group.ids) {
      let row = this.rows.get(id);
      if (row === undefined) {
        row = createItemRow(this.model.summary(id) as NonNullable<ReturnType<ListModel["summary"]>>, id === this.#selected);
        row.hidden = !this.model.isVisible(id);
        this.rows.set(id, row);
      }
      if (row === cursor) cursor = cursor.nextElementSibling;
      else box.insertBefore(row, cursor);
    }
    // Rows left after the cursor belong to later groups, which take them when they are filled.
  }

  private groupKey(row: HTMLElement): number | undefined {
    return row.parentElement === null ? undefined : this.keyOfBox.get(row.parentElement);
  }

  private firstOnScreen(top: number): HTMLElement | null {
    for (let box = this.list.firstElementChild; box !== null; box = box.nextElementSibling) {
      if (!box.classList.contains("row-group") || (box as HTMLElement).hidden) continue;
      if (box.getBoundingClientRect().bottom <= top) continue;
      for (let row = box.firstElementChild as HTMLElement | null; row !== null; row = row.nextElementSibling as HTMLElement | null) {
        if (!row.hidden && row.getBoundingClientRect().bottom > top) return row;
      }
    }
    return null;
  }

  private nextShown(row: HTMLElement): HTMLElement | null {
    let next = row.nextElementSibling as HTMLElement | null;
    let box = row.parentElement;
    for (;;) {
      while (next !== null && next.hidden) next = next.nextElementSibling as HTMLElement | null;
      if (next !== null) return next;
      box = box?.nextElementSibling as HTMLElement | null;
      while (box !== null && box.hidden) box = box.nextElementSibling as HTMLElement | null;
      if (box === null) return null;
      next = box.firstElementChild as HTMLElement | null;
    }
  }

  private keepHeld(): void {
    const held = this.#held;
    if (held === null) return;
    if (!held.row.isConnected || held.row.hidden) {
      this.#held = null;
      return;
    }
    const moved = held.row.getBoundingClientRect().top - held.top;
    if (Math.abs(moved) >= 0.5) this.list.scrollTop += moved;
  }

  // The scroll that holds the anchor leaves it where it stood; any other is the user's, who now
  // looks at other rows.
  private readonly onscroll = () => {
    const held = this.#held;
    if (held !== null && Math.abs(held.row.getBoundingClientRect().top - held.top) >= 1) this.#held = null;
  };

  private readonly onclick = (event: MouseEvent) => {
    const row = rowOfEvent(this.list, event);
    if (row !== null) this.onselect(row.dataset.id as string);
  };

  // Enter and Space select; the key still travels on to the window-wide shortcuts.
  private readonly onkeydown = (event: KeyboardEvent) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    const row = rowOfEvent(this.list, event);
    if (row === null) return;
    event.preventDefault();
    this.onselect(row.dataset.id as string);
  };
}

function overlaps(a: DOMRect, b: DOMRect): boolean {
  return a.bottom > b.top && a.top < b.bottom;
}
