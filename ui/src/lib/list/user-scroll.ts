// user-scroll.ts — tells a scroll of the user's in the item list from the view's own. Its scroll
// event comes a frame late (after a hold would have undone it), so the scroll is known by its
// cause: the wheel, a touch (the finger counted as held until it lifts), a press on the list box
// itself (its scroll bar), a scroll key the page left to the engine (known once the key's
// dispatch has ended); else by a scroll offset the view did not write. While it runs, nothing
// may write the scroll: the engines animate most of these, and a write ends the animation. It
// counts as ended after a few frames standing still with no pointer or finger held; the frame
// watch runs only meanwhile, so an idle page has no timers.

export interface UserScrollHooks {
  /**
   * A scroll of the user's begins, before the engine moves the list where it can: the view may
   * still write the scroll.
   */
  beginning(): void;
  /** The user's scroll goes on: whatever the view holds in place lets go. */
  moving(): void;
  /** A scroll key left to the engine: true when the view scrolls for it itself instead. */
  takesKey(key: string): boolean;
}

/** The keys whose default scrolls the box; the window-wide shortcuts take some of them. */
export const SCROLL_KEYS: ReadonlySet<string> = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Home", "End", " "]);

// Frames a scroll of the user's stands still before it counts as ended: an engine's animation
// moves it every frame, but may take a frame or two to start after its key.
export const STILL_FRAMES = 5;

export class UserScroll {
  // Where the scroll stood last frame and for how many frames it has stood still.
  #running: { top: number; still: number; frame: number } | null = null;
  #pointerHeld = false;
  #touchHeld = false;
  // A scroll key whose dispatch has not ended: only then is it known whether the page took it.
  #key: KeyboardEvent | null = null;
  // Whether the engine waits for the wheel and touch handlers.
  #waiting = false;
  // The scroll offset the view's own last write left.
  #ours = 0;

  constructor(
    private readonly list: HTMLElement,
    private readonly hooks: UserScrollHooks,
  ) {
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
  }

  destroy(): void {
    this.end();
    this.waitForPage(false);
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
  }

  /** Whether a scroll the user started is still running. */
  get running(): boolean {
    this.settleKey();
    return this.#running !== null;
  }

  /** The view wrote the scroll itself: an offset it left is no scroll of the user's. */
  wrote(): void {
    this.#ours = this.list.scrollTop;
  }

  /**
   * A change of the list takes it over, from a scroll of the user's too: a scroll key left to
   * the engine whose dispatch has ended begins that scroll first, so the view makes the list
   * ready for it.
   */
  takeOver(): void {
    this.settleKey();
    this.end();
  }

  /** The view's own scroll to a row ends a scroll of the user's. */
  end(): void {
    const scroll = this.#running;
    if (scroll === null) return;
    cancelAnimationFrame(scroll.frame);
    this.#running = null;
    this.list.style.overflowAnchor = "";
    this.wrote();
  }

  /**
   * While `wait`, the engine waits for the page's wheel and touch handlers before it scrolls (a
   * listener that is not passive), so the page can make the list ready before the scroll moves it.
   */
  waitForPage(wait: boolean): void {
    if (wait === this.#waiting) return;
    this.#waiting = wait;
    for (const type of ["wheel", "touchstart"] as const) {
      if (wait) this.list.addEventListener(type, waitHere, { passive: false });
      else this.list.removeEventListener(type, waitHere);
    }
  }

  // The scroll has begun (or goes on), and is watched once a frame until it has stood still.
  private begin(): void {
    const scroll = this.#running;
    if (scroll !== null) {
      this.hooks.moving();
      scroll.still = 0;
      return;
    }
    this.prepare();
    this.#running = { top: this.list.scrollTop, still: 0, frame: requestAnimationFrame(this.watch) };
  }

  // Before the engine moves the list: meanwhile the engine's own scroll anchoring (where it has
  // one) keeps the screen in place as rows near it take their own heights in place of the
  // estimate, and its adjustments leave the scroll running.
  private prepare(): void {
    this.list.style.overflowAnchor = "auto";
    this.hooks.beginning();
    this.hooks.moving();
  }

  private readonly watch = () => {
    const scroll = this.#running;
    if (scroll === null) return;
    const top = this.list.scrollTop;
    if (Math.abs(top - scroll.top) >= 0.5 || this.#pointerHeld || this.#touchHeld) scroll.still = 0;
    else scroll.still++;
    scroll.top = top;
    // Frames, not time: a loaded machine's frames come late, an animation's steps with them.
    if (scroll.still >= STILL_FRAMES) this.end();
    else scroll.frame = requestAnimationFrame(this.watch);
  };

  // A scroll key the page did not take scrolls the box (the engine's default): known once its
  // dispatch has ended, at the next frame or when the scroll is next asked about.
  private settleKey(): void {
    const key = this.#key;
    if (key === null || key.eventPhase !== Event.NONE) return;
    this.#key = null;
    if (!key.defaultPrevented) this.begin();
  }

  private readonly onanykey = (event: KeyboardEvent) => {
    if (!SCROLL_KEYS.has(event.key) || event.ctrlKey || event.metaKey || event.altKey || event.defaultPrevented) return;
    // On the list, or on nothing (the engine then scrolls the box clicked last).
    const target = event.target;
    const onList = target instanceof Node && this.list.contains(target);
    if (!onList && target !== document.body && target !== document.documentElement) return;
    this.#key = event;
    requestAnimationFrame(() => this.settleKey());
    // Last on the key's way, once the page has had its say and before the engine scrolls.
    window.addEventListener("keydown", this.onkeyleft, { once: true });
  };

  private readonly onkeyleft = (event: KeyboardEvent) => {
    if (event !== this.#key || event.defaultPrevented) return;
    if (this.hooks.takesKey(event.key)) {
      this.#key = null;
      event.preventDefault();
    } else this.begin();
  };

  private readonly onwheel = (event: WheelEvent) => {
    if (!event.ctrlKey) this.begin();
  };

  private readonly ontouch = () => {
    this.#touchHeld = true;
    this.begin();
  };

  private readonly ontouchend = (event: TouchEvent) => {
    this.#touchHeld = event.touches.length > 0;
  };

  // A press on the list itself, not on a row: its scroll bar.
  private readonly onpointerdown = (event: PointerEvent) => {
    if (event.target !== this.list) return;
    this.#pointerHeld = true;
    this.begin();
  };

  private readonly onpointerup = () => {
    this.#pointerHeld = false;
  };

  // A scroll the view did not make is the user's, who now looks at other rows. A list that grew
  // shorter below the screen (rows hidden at its end) takes the scroll back to its new end
  // itself: no scroll of the user's, whose start would hide every row that goes.
  private readonly onscroll = () => {
    if (this.running) return;
    const top = this.list.scrollTop;
    if (Math.abs(top - this.#ours) < 1) return;
    if (this.#ours > top && Math.abs(top - (this.list.scrollHeight - this.list.clientHeight)) < 1) this.#ours = top;
    else this.begin();
  };
}

// Does nothing: its being there makes the engine wait for the handlers (see waitForPage).
function waitHere(): void {}
