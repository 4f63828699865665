// list-view.ts — the item list's rows and group boxes in the page, made to match the list model.
// A row is one element for as long as the model keeps it: moving it to another group moves the
// element (insertBefore keeps it), and the focus, which a move drops, is put back. A group whose
// object did not change is not walked. One click and one key handler on the list serve every
// row. The view owns the selection's mark. The row the model names as the change's anchor
// stays where it stood on screen, at any scroll offset. A scroll the user starts runs to its
// end untouched: the engines animate most of them, and a write to the scroll ends the animation.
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
  // Rows that go but stay laid out until a later step, out of the accessibility tree meanwhile.
  readonly #unheard = new Set<string>();
  readonly #sizes: ResizeObserver | null = null;
  // The user's scroll while it runs: where it stood last frame and for how many frames it has
  // stood still. Its scroll event comes a frame late (after a hold would have undone it), so it
  // is known by its cause: the wheel, a touch, the pointer on the scroll bar, a scroll key the
  // page left to the engine; else by a scroll the view did not make.
  #userScroll: { top: number; still: number; frame: number } | null = null;
  #pointerHeld = false;
  #touchHeld = false;
  // A scroll key whose dispatch has not ended: only then is it known whether the page took it.
  #scrollKey: KeyboardEvent | null = null;
  // Whether the engine waits for the wheel and touch handlers.
  #waiting = false;
  // The scroll offset the view's own last write left.
  #ours = 0;

  constructor(
    private readonly list: HTMLElement,
    private readonly model: ListModel,
    private readonly onselect: (id: string) => void,
    // Called as a scroll of the user's begins, before the engine moves the list where it can:
    // the page made to match the list as it will settle, while the view may still write the scroll.
    private readonly beforeUserScroll: () => void = () => {},
  ) {
    list.addEventListener("click", this.onclick);
    list.addEventListener("keydown", this.onkeydown);
    list.addEventListener("scroll", this.onscroll, { passive: true });
    list.addEventListener("wheel", this.onwheel, { passive: true });
    list.addEventListener("touchstart", this.ontouch, { passive: true });
    list.addEventListener("touchend", this.ontouchend, { passive: true });
    list.addEventListener("touchcancel", this.ontouchend, { passive: true });
    list.addEventListener("pointerdown", this.onpointerdown);
    window.addEventListener("pointerup", this.onpointerup, true);
    window.addEventListener("pointercancel", this.onpointerup, true);
    window.addEventListener("blur", this.onpointerup);
    document.addEventListener("keydown", this.onanykey);
    if (typeof ResizeObserver === "function") this.#sizes = new ResizeObserver(() => this.keepHeld());
  }

  destroy(): void {
    this.#sizes?.disconnect();
    this.#held = null;
    this.endUserScroll();
    this.waitForWheel(false);
    this.list.removeEventListener("click", this.onclick);
    this.list.removeEventListener("keydown", this.onkeydown);
    this.list.removeEventListener("scroll", this.onscroll);
    this.list.removeEventListener("wheel", this.onwheel);
    this.list.removeEventListener("touchstart", this.ontouch);
    this.list.removeEventListener("touchend", this.ontouchend);
    this.list.removeEventListener("touchcancel", this.ontouchend);
    this.list.removeEventListener("pointerdown", this.onpointerdown);
    window.removeEventListener("pointerup", this.onpointerup, true);
    window.removeEventListener("pointercancel", this.onpointerup, true);
    window.removeEventListener("blur", this.onpointerup);
    document.removeEventListener("keydown", this.onanykey);
    window.removeEventListener("keydown", this.onkeyleft);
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
    this.settleScrollKey();
    return this.#userScroll !== null;
  }

  /** The list to its top. */
  toTop(): void {
    this.list.scrollTop = 0;
    this.#ours = this.list.scrollTop;
  }

  /**
   * Holds the row where it stands now (a row just scrolled into view), as a change's anchor is
   * held. The page's own scroll to the selection ends a scroll of the user's.
   */
  hold(id: string): void {
    this.endUserScroll();
    const row = this.rows.get(id);
    this.#held = row === undefined || row.hidden ? null : { row, top: row.getBoundingClientRect().top };
    this.#ours = this.list.scrollTop;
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
    this.muteGoing();

    // A change of the list takes it over, from a scroll of the user's too (the build's steps
    // wait for that scroll's end).
    this.settleScrollKey();
    this.endUserScroll();
    this.#held = null;
    const first = change.anchorAtTop && change.anchor !== null ? this.rows.get(change.anchor) : undefined;
    if (change.toTop) this.toTop();
    else if (first !== undefined) {
      // The first shown row at the top of the screen, the rows still to hide above it: no
      // further down than the gap between rows, so no part of the row above shows in the padding.
      if (!first.hidden) {
        const style = getComputedStyle(this.list);
        const inset = Math.min(parseFloat(style.paddingTop) || 0, parseFloat(style.rowGap) || 0);
        this.#held = { row: first, top: this.list.getBoundingClientRect().top + this.list.clientTop + inset };
        this.keepHeld();
      }
    } else if (anchor !== undefined && anchorTop !== undefined && anchor.isConnected && !anchor.hidden) {
      // Rows built or shown above it push it down: the scroll takes it back (down to the top).
      this.#held = { row: anchor, top: anchorTop };
      this.keepHeld();
    }
    this.waitForWheel(this.model.hiding);
    if (focused !== undefined && document.activeElement !== this.rows.get(focused)) {
      const row = this.rows.get(focused);
      if (row !== undefined && !row.hidden) row.focus({ preventScroll: true });
    }
  }

  // Assistive technology is given the narrowed listbox at once, as the screen shows it: a row
  // that goes is out of its tree from the keystroke on, though the steps take it out of the
  // layout later. A row that stays after all (the search changed back) is heard again.
  private muteGoing(): void {
    const going = this.model.goingIds;
    for (const id of this.#unheard) {
      if (going.has(id)) continue;
      this.rows.get(id)?.removeAttribute("aria-hidden");
      this.#unheard.delete(id);
    }
    for (const id of going) {
      if (this.#unheard.has(id)) continue;
      this.rows.get(id)?.setAttribute("aria-hidden", "true");
      this.#unheard.add(id);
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
    if (!held.row.isConnected || held.row.hidden || this.userScrolling) {
      this.#held = null;
      return;
    }
    const moved = held.row.getBoundingClientRect().top - held.top;
    if (Math.abs(moved) >= 0.5) {
      this.list.scrollTop += moved;
      this.#ours = this.list.scrollTop;
    }
  }

  // While rows that go are still in view, the engine waits for the page's wheel and touch
  // handlers before it scrolls (a listener that is not passive): the page hides them first,
  // else a frame scrolled by the engine alone could show them.
  private waitForWheel(wait: boolean): void {
    if (wait === this.#waiting) return;
    this.#waiting = wait;
    for (const type of ["wheel", "touchstart"] as const) {
      if (wait) this.list.addEventListener(type, waitHere, { passive: false });
      else this.list.removeEventListener(type, waitHere);
    }
  }

  // The user's scroll has begun (or goes on): the hold lets go, and the scroll is watched once
  // a frame until it has stood still for a few frames with no pointer or finger held. Meanwhile
  // the engine's own scroll anchoring (where it has one) keeps the screen in place as rows near
  // it take their own heights in place of the estimate: its adjustments leave the scroll running.
  private beginUserScroll(): void {
    const scroll = this.#userScroll;
    if (scroll !== null) {
      this.#held = null;
      scroll.still = 0;
      return;
    }
    this.hideBeforeScroll();
    this.#userScroll = { top: this.list.scrollTop, still: 0, frame: requestAnimationFrame(this.watchUserScroll) };
  }

  // Rows that go are hidden first, while a write to the scroll still leaves the user's scroll
  // whole: the engine keeps the screen where it anchors, else the view's hold does, once. Later
  // sizes are the engine's anchoring's to follow: a write would skew the scroll's animation.
  private hideBeforeScroll(): void {
    this.list.style.overflowAnchor = "auto";
    this.beforeUserScroll();
    this.#held = null;
  }

  private endUserScroll(): void {
    const scroll = this.#userScroll;
    if (scroll === null) return;
    cancelAnimationFrame(scroll.frame);
    this.#userScroll = null;
    this.list.style.overflowAnchor = "";
    this.#ours = this.list.scrollTop;
  }

  private readonly watchUserScroll = () => {
    const scroll = this.#userScroll;
    if (scroll === null) return;
    const top = this.list.scrollTop;
    if (Math.abs(top - scroll.top) >= 0.5 || this.#pointerHeld || this.#touchHeld) scroll.still = 0;
    else scroll.still++;
    scroll.top = top;
    // Frames, not time: a loaded machine's frames come late, an animation's steps with them.
    if (scroll.still >= STILL_FRAMES) this.endUserScroll();
    else scroll.frame = requestAnimationFrame(this.watchUserScroll);
  };

  // A scroll key the page did not take scrolls the box (the engine's default): known once its
  // dispatch has ended, at the next frame or when the scroll is next asked about.
  private settleScrollKey(): void {
    const key = this.#scrollKey;
    if (key === null || key.eventPhase !== Event.NONE) return;
    this.#scrollKey = null;
    if (!key.defaultPrevented) this.beginUserScroll();
  }

  private readonly onanykey = (event: KeyboardEvent) => {
    if (!SCROLL_KEYS.has(event.key) || event.ctrlKey || event.metaKey || event.altKey || event.defaultPrevented) return;
    // On the list, or on nothing (the engine then scrolls the box clicked last).
    const target = event.target;
    const onList = target instanceof Node && this.list.contains(target);
    if (!onList && target !== document.body && target !== document.documentElement) return;
    this.#scrollKey = event;
    requestAnimationFrame(() => this.settleScrollKey());
    // Last on the key's way, once the page has had its say and before the engine scrolls.
    window.addEventListener("keydown", this.onkeyleft, { once: true });
  };

  private readonly onkeyleft = (event: KeyboardEvent) => {
    if (event === this.#scrollKey && !event.defaultPrevented && this.#userScroll === null) this.hideBeforeScroll();
  };

  private readonly onwheel = (event: WheelEvent) => {
    if (!event.ctrlKey) this.beginUserScroll();
  };

  private readonly ontouch = () => {
    this.#touchHeld = true;
    this.beginUserScroll();
  };

  private readonly ontouchend = (event: TouchEvent) => {
    this.#touchHeld = event.touches.length > 0;
  };

  // A press on the list itself, not on a row: its scroll bar.
  private readonly onpointerdown = (event: PointerEvent) => {
    if (event.target !== this.list) return;
    this.#pointerHeld = true;
    this.beginUserScroll();
  };

  private readonly onpointerup = () => {
    this.#pointerHeld = false;
  };

  // A scroll the view did not make is the user's, who now looks at other rows.
  // A list that grew shorter below the screen (rows hidden at its end) takes the scroll back
  // to its new end itself: no scroll of the user's, whose start would hide every row that goes.
  private readonly onscroll = () => {
    if (this.userScrolling) return;
    const top = this.list.scrollTop;
    if (Math.abs(top - this.#ours) < 1) return;
    if (this.#ours > top && Math.abs(top - (this.list.scrollHeight - this.list.clientHeight)) < 1) this.#ours = top;
    else this.beginUserScroll();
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

// The keys whose default scrolls the box; the window-wide shortcuts take some of them.
const SCROLL_KEYS = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End", " "]);

// Frames a scroll of the user's stands still before it counts as ended: an engine's animation
// moves it every frame, but may take a frame or two to start after its key.
const STILL_FRAMES = 5;

// Does nothing: its being there makes the engine wait for the handlers (see waitForWheel).
function waitHere(): void {}

function overlaps(a: DOMRect, b: DOMRect): boolean {
  return a.bottom > b.top && a.top < b.bottom;
}
