// list-view.ts — the item list's rows and group boxes in the page, made to match the list model.
// A row is one element for as long as the model keeps it: moving it to another group moves the
// element (insertBefore keeps it), and the focus, which a move drops, is put back. A group whose
// object did not change is not walked. One click and one key handler on the list serve every
// row. The view owns the selection's mark. The row the model names as the change's anchor
// stays where it stood on screen, at any scroll offset. A scroll the user starts runs to its
// end untouched (user-scroll.ts tells it from the view's own).
import { screenRows, type ListChange, type ListModel, type Viewport } from "./list-model";
import type { RowGroup } from "./row-groups";
import { createItemRow, rowOfEvent, setRowSelected, showSummary } from "./item-row";
import { UserScroll } from "./user-scroll";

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
  // A first match held at the top of the screen while rows above it still go (`fills`) may
  // have too few rows after it to fill the screen: the list then gets room below its end, or
  // the scroll's end would bring the rows still to hide above it on screen.
  #held: { row: HTMLElement; top: number; fills?: boolean } | null = null;
  // The room below the list's end, and the list's own bottom padding that it adds to.
  #room = 0;
  #padding: number | null = null;
  // The rows between the held row and the list's top, laid out whole (see layOutAbove).
  #laidOut = new Set<HTMLElement>();
  // Rows that go but stay laid out until a later step, out of the accessibility tree meanwhile:
  // the boxes whose laid-out rows all go, and the rows that go in boxes that keep a row.
  readonly #mutedBoxes = new Set<HTMLElement>();
  readonly #mutedRows = new Set<HTMLElement>();
  readonly #sizes: ResizeObserver | null = null;
  readonly #userScroll: UserScroll;

  constructor(
    private readonly list: HTMLElement,
    private readonly model: ListModel,
    private readonly onselect: (id: string) => void,
    // Called as a scroll of the user's begins, before the engine moves the list where it can:
    // the page made to match the list as it will settle, while the view may still write the scroll.
    private readonly beforeUserScroll: () => void = () => {},
    // A scroll key left to the engine: true when the page scrolls for it itself.
    takesKey: (key: string) => boolean = () => false,
  ) {
    list.addEventListener("click", this.onclick);
    list.addEventListener("keydown", this.onkeydown);
    // Later sizes during the user's scroll are the engine's anchoring's to follow: a write
    // would skew the scroll's animation.
    this.#userScroll = new UserScroll(list, {
      beginning: () => this.beforeUserScroll(),
      moving: () => (this.#held = null),
      takesKey,
    });
    if (typeof ResizeObserver === "function") this.#sizes = new ResizeObserver(() => this.keepHeld());
  }

  destroy(): void {
    this.#sizes?.disconnect();
    this.#held = null;
    this.#userScroll.destroy();
    this.list.removeEventListener("click", this.onclick);
    this.list.removeEventListener("keydown", this.onkeydown);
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

  /** Whether a scroll the user started is still running: nothing may write the scroll meanwhile. */
  get userScrolling(): boolean {
    return this.#userScroll.running;
  }

  /** The list to its top, its padding and all. */
  toTop(): void {
    this.list.scrollTop = 0;
    this.#userScroll.wrote();
  }

  /** The list to its end, its padding and all. */
  toEnd(): void {
    this.list.scrollTop = this.list.scrollHeight - this.list.clientHeight;
    this.#userScroll.wrote();
  }

  /**
   * Holds the row where it stands now (a row just scrolled into view), as a change's anchor is
   * held. The page's own scroll to the selection ends a scroll of the user's.
   */
  hold(id: string): void {
    this.#userScroll.end();
    const row = this.rows.get(id);
    this.#held = row === undefined || row.hidden ? null : { row, top: row.getBoundingClientRect().top };
    this.#userScroll.wrote();
    if (this.#held !== null) {
      this.layOutAbove(this.#held.row, this.#held.top - this.list.getBoundingClientRect().top);
      this.keepHeld();
    }
  }

  /** Makes the page match `change`, keeping the focus and the anchor row where they were. */
  apply(change: ListChange): void {
    const active = document.activeElement;
    const focused = active instanceof HTMLElement && this.list.contains(active) ? active.dataset.id : undefined;
    const anchor = change.anchor === null ? undefined : this.rows.get(change.anchor);
    // Where the row held last stands, not where it stands now: a size the engine took after the
    // hold's last look (see layOutAbove) is no move of the user's.
    const held = this.#held !== null && this.#held.row === anchor ? this.#held.top : undefined;
    const anchorTop = anchor === undefined || anchor.hidden ? undefined : held ?? anchor.getBoundingClientRect().top;
    const listTop = anchorTop === undefined ? 0 : this.list.getBoundingClientRect().top;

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
    this.muteGoing(change.groups);

    // A change of the list takes it over, from a scroll of the user's too (the build's steps
    // wait for that scroll's end).
    this.#userScroll.takeOver();
    this.#held = null;
    const first = change.anchorAtTop && change.anchor !== null ? this.rows.get(change.anchor) : undefined;
    if (change.toTop) this.toTop();
    else if (first !== undefined) {
      // The first shown row at the top of the screen, the rows still to hide above it: no
      // further down than the gap between rows, so no part of the row above shows in the padding.
      if (!first.hidden) {
        const style = getComputedStyle(this.list);
        const inset = Math.min(parseFloat(style.paddingTop) || 0, parseFloat(style.rowGap) || 0);
        this.#held = { row: first, top: this.list.getBoundingClientRect().top + this.list.clientTop + inset, fills: true };
        this.keepHeld();
      }
    } else if (anchor !== undefined && anchorTop !== undefined && anchor.isConnected && !anchor.hidden) {
      // Rows built or shown above it push it down: the scroll takes it back (down to the top).
      this.#held = { row: anchor, top: anchorTop };
      this.layOutAbove(anchor, anchorTop - listTop);
      this.keepHeld();
    }
    // While rows that go are still in view, the page hides them before the wheel or a touch
    // scrolls: a frame scrolled by the engine alone could show them.
    this.#userScroll.waitForPage(this.model.hiding);
    // Once they are all hidden, the room goes: the rows above the held one went with them.
    if (!this.model.hiding) {
      if (this.#held !== null) this.#held.fills = false;
      this.makeRoom(0);
    }
    if (focused !== undefined && document.activeElement !== this.rows.get(focused)) {
      const row = this.rows.get(focused);
      if (row !== undefined && !row.hidden) row.focus({ preventScroll: true });
    }
  }

  // Assistive technology is given the narrowed listbox at once, as the screen shows it: a row
  // that goes is out of its tree from the keystroke on, though the steps take it out of the
  // layout later. A box whose laid-out rows all go is marked whole: a mark costs Chromium about a
  // microsecond, one on each of thousands of rows a keystroke's frame. Only in a box that keeps a
  // row are the rows that go marked one by one. Whatever stays after all (the search changed
  // back, a row shown again in its box) is heard again; a row or box once hidden is unmarked.
  private muteGoing(groups: readonly RowGroup[]): void {
    const going = this.model.goingIds;
    if (going.size === 0 && this.#mutedBoxes.size === 0 && this.#mutedRows.size === 0) return;
    const boxes = new Set<HTMLElement>();
    const rows = new Set<HTMLElement>();
    for (let g = 0; g < groups.length && going.size > 0; g++) {
      const ids = groups[g].ids;
      let goes = false;
      let stays = false;
      for (let i = 0; i < ids.length && !(goes && stays); i++) {
        if (going.has(ids[i])) goes = true;
        else if (this.model.isVisible(ids[i])) stays = true;
      }
      const box = goes ? this.boxes.get(groups[g].key)?.box : undefined;
      if (box === undefined) continue;
      if (!stays) {
        boxes.add(box);
        continue;
      }
      for (const id of ids) {
        const row = going.has(id) ? this.rows.get(id) : undefined;
        if (row !== undefined) rows.add(row);
      }
    }
    remark(this.#mutedBoxes, boxes);
    remark(this.#mutedRows, rows);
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
    return this.shownBeside(row, "next");
  }

  private previousShown(row: HTMLElement): HTMLElement | null {
    return this.shownBeside(row, "previous");
  }

  // The shown row next to `row` that way, across the group boxes (the list's empty text is none).
  private shownBeside(row: HTMLElement, way: "next" | "previous"): HTMLElement | null {
    const step = (element: Element | null) => (way === "next" ? element?.nextElementSibling : element?.previousElementSibling) ?? null;
    let beside = step(row) as HTMLElement | null;
    let box: Element | null = row.parentElement;
    for (;;) {
      while (beside !== null && beside.hidden) beside = step(beside) as HTMLElement | null;
      if (beside !== null) return beside;
      box = step(box);
      while (box !== null && ((box as HTMLElement).hidden || !box.classList.contains("row-group"))) box = step(box);
      if (box === null) return null;
      beside = (way === "next" ? box.firstElementChild : box.lastElementChild) as HTMLElement | null;
    }
  }

  // WebKitGTK gives a row that comes on screen its own height in place of the estimate only
  // after the frame's resize observers, in the layout it paints: rows above the held row would
  // move it in that frame, too late for the hold. The shown rows that can stand between it and
  // the list's top (`below` it) are laid out whole before the hold measures, until the next hold.
  private layOutAbove(row: HTMLElement, below: number): void {
    const rows = new Set<HTMLElement>();
    let count = screenRows(below);
    for (let above = this.previousShown(row); above !== null && count > 0; above = this.previousShown(above), count--) rows.add(above);
    for (const former of this.#laidOut) if (!rows.has(former)) former.style.contentVisibility = "";
    for (const above of rows) if (!this.#laidOut.has(above)) above.style.contentVisibility = "visible";
    this.#laidOut = rows;
  }


  private keepHeld(): void {
    const held = this.#held;
    if (held === null) return;
    if (!held.row.isConnected || held.row.hidden || this.userScrolling) {
      this.#held = null;
      return;
    }
    const moved = held.row.getBoundingClientRect().top - held.top;
    if (Math.abs(moved) < 0.5) return;
    this.list.scrollTop += moved;
    if (held.fills) {
      // The scroll stopped at the list's end short of the row: room for the rest of the way.
      const short = held.row.getBoundingClientRect().top - held.top;
      if (short >= 0.5) {
        this.makeRoom(this.#room + short);
        this.list.scrollTop += short;
      }
    }
    this.#userScroll.wrote();
  }

  // The list's padding below its end, grown by `room`: no row inherits it.
  private makeRoom(room: number): void {
    if (room === this.#room) return;
    if (this.#room === 0) this.#padding = parseFloat(getComputedStyle(this.list).paddingBottom) || 0;
    this.#room = room;
    this.list.style.paddingBottom = room === 0 ? "" : `${(this.#padding ?? 0) + room}px`;
  }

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

// Out of the accessibility tree exactly the elements of `wanted`, of those `marked` holds.
function remark(marked: Set<HTMLElement>, wanted: ReadonlySet<HTMLElement>): void {
  for (const element of marked) {
    if (wanted.has(element)) continue;
    element.removeAttribute("aria-hidden");
    marked.delete(element);
  }
  for (const element of wanted) {
    if (marked.has(element)) continue;
    element.setAttribute("aria-hidden", "true");
    marked.add(element);
  }
}

function overlaps(a: DOMRect, b: DOMRect): boolean {
  return a.bottom > b.top && a.top < b.bottom;
}
