// list-marks.ts — functions that run in the page (passed whole to page.evaluate, or as their text
// to a WebDriver script) and time how the item list answers: from an action until the list has
// settled, and from a keystroke to the paint of its outcome. Each keeps its state on `window`
// and ends by itself after its timeout, so a bench that reads it never waits without bound.
// They close over nothing outside themselves: WebDriver runs their source text. They see the list
// as a user does: the options of the listbox "Vault items", shown unless hidden themselves or
// inside something hidden, and the box that scrolls them.

/** What "settled" means for one action. */
export interface SettleSpec {
  /** Rows shown (built and not filtered out) once settled. */
  rows: number;
  /** CSS that must match once settled (the renamed row, a row only the new list has, ...). */
  present?: string;
  /** CSS that must match nothing once settled (the deleted row, the closed editor, ...). */
  absent?: string;
  /** The event that starts the clock (its timeStamp); before it comes, the arming does. */
  startOn?: "click" | "keydown";
  /** Settled once the list has not changed for this long and for `quietFrames` frames. */
  quietMs: number;
  quietFrames: number;
  timeoutMs: number;
}

export interface SettleResult {
  settled: boolean;
  /** From the action to the paint after the list's last change (0: it never changed). */
  toSettledMs: number;
  /** The longest gap between two animation frames from the arming until settled. */
  longestFrameGapMs: number;
  /** The longest gap among those in which rows were added (a build step and its paint). */
  longestStepGapMs: number;
  /** Frame gaps in which rows were added. */
  steps: number;
  /** The longest "longtask" entry from the arming until settled; null where the engine has none. */
  longestTaskMs: number | null;
  /** Mutation batches inside the list, and the rows the list's subtree gained in them. */
  changes: number;
  rowsAdded: number;
  rows: number;
  frames: number;
}

/** Starts watching the list for one action; `settleResult` reads the outcome. */
export function watchSettle(spec: SettleSpec): void {
  type State = { result: SettleResult | null; done: Promise<SettleResult> };
  const w = window as unknown as { __settle?: State };
  const armedAt = performance.now();
  let start = armedAt;
  let started = spec.startOn === undefined;
  const onStart = (event: Event) => {
    start = event.timeStamp;
    started = true;
  };
  if (spec.startOn) window.addEventListener(spec.startOn, onStart, { capture: true, once: true });

  const tasks: number[] = [];
  let taskObserver: PerformanceObserver | null = null;
  if (PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
    taskObserver = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) if (e.startTime >= armedAt) tasks.push(e.duration);
    });
    taskObserver.observe({ type: "longtask" });
  }

  // The list may not be in the page yet (a first build after unlock): mutations are told apart
  // by where they land.
  let changedSinceFrame = false;
  let changes = 0;
  let rowsAdded = 0;
  let addedSinceFrame = 0;
  let lastChangeAt = armedAt;
  const inList = (node: Node | null) => {
    const el = node instanceof Element ? node : (node?.parentElement ?? null);
    return el !== null && el.closest('[role="listbox"][aria-label="Vault items"]') !== null;
  };
  const mutations = new MutationObserver((records) => {
    let hit = false;
    for (const r of records) {
      if (!hit && !inList(r.target)) continue;
      hit = true;
      for (const n of r.addedNodes) {
        if (!(n instanceof Element)) continue;
        addedSinceFrame += (n.getAttribute("role") === "option" ? 1 : 0) + n.querySelectorAll('[role="option"]').length;
      }
    }
    if (!hit) return;
    changes++;
    changedSinceFrame = true;
    lastChangeAt = performance.now();
  });
  mutations.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });

  let frames = 0;
  let quietFrames = 0;
  let previousFrame = armedAt;
  let longestGap = 0;
  let longestStepGap = 0;
  let steps = 0;
  let paintedAt = 0;
  let finish: (result: SettleResult) => void = () => {};
  const done = new Promise<SettleResult>((resolve) => (finish = resolve));
  const state: State = { result: null, done };
  w.__settle = state;
  const shownRows = () => document.querySelectorAll('[role="listbox"][aria-label="Vault items"] [role="option"]:not([hidden]):not([hidden] *)').length;
  const end = (settled: boolean) => {
    mutations.disconnect();
    window.removeEventListener(spec.startOn ?? "click", onStart, { capture: true });
    // Two frames more, so the last task has been reported to the observer.
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        taskObserver?.disconnect();
        state.result = {
          settled,
          toSettledMs: Math.round(changes === 0 ? 0 : Math.max(0, paintedAt - start)),
          longestFrameGapMs: Math.round(longestGap),
          longestStepGapMs: Math.round(longestStepGap),
          steps,
          longestTaskMs: taskObserver ? Math.round(Math.max(0, ...tasks)) : null,
          changes,
          rowsAdded,
          rows: shownRows(),
          frames,
        };
        finish(state.result);
      }),
    );
  };
  const timer = setTimeout(() => end(false), spec.timeoutMs);
  const frame = () => {
    const now = performance.now();
    frames++;
    const gap = now - previousFrame;
    previousFrame = now;
    longestGap = Math.max(longestGap, gap);
    if (addedSinceFrame > 0) {
      steps++;
      rowsAdded += addedSinceFrame;
      addedSinceFrame = 0;
      longestStepGap = Math.max(longestStepGap, gap);
    }
    if (changedSinceFrame) {
      changedSinceFrame = false;
      quietFrames = 0;
      // This frame paints the change; a task posted now runs after that paint.
      const channel = new MessageChannel();
      channel.port1.onmessage = () => (paintedAt = performance.now());
      channel.port2.postMessage(null);
    } else {
      quietFrames++;
    }
    const quiet = quietFrames >= spec.quietFrames && now - lastChangeAt >= spec.quietMs;
    if (
      started &&
      quiet &&
      shownRows() === spec.rows &&
      (spec.present === undefined || document.querySelector(spec.present) !== null) &&
      (spec.absent === undefined || document.querySelector(spec.absent) === null)
    ) {
      clearTimeout(timer);
      end(true);
      return;
    }
    if (state.result === null) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

/** The outcome of the last `watchSettle`, once it has settled or timed out. */
export function settleResult(): Promise<SettleResult> {
  const w = window as unknown as { __settle?: { done: Promise<SettleResult> } };
  if (!w.__settle) return Promise.reject(new Error("no list watch armed"));
  return w.__settle.done;
}

/** A keystroke's outcome: the next `type` event (whose field then holds `value`, when given),
 * to the paint in which `outcome` matches. */
export interface OutcomeSpec {
  type: "keydown" | "input";
  value?: string;
  outcome: string;
  /** The outcome counts only once an element it matches stands inside the list's visible box
   * (on screen). */
  onScreen?: boolean;
  timeoutMs: number;
}

export interface OutcomeResult {
  painted: boolean;
  /** From the event to the paint that shows the outcome. */
  toPaintMs: number;
  /** Rows in the page when the event came: fewer than the list's while it builds. */
  rowsAtEvent: number;
  /** Rows in the page once the outcome painted. */
  rowsAtPaint: number;
  /** How far the list was scrolled when the event came. */
  scrollTopAtEvent: number;
}

export function watchOutcome(spec: OutcomeSpec): void {
  type State = { result: OutcomeResult | null; done: Promise<OutcomeResult> };
  const w = window as unknown as { __outcome?: State };
  let finish: (result: OutcomeResult) => void = () => {};
  const state: State = { result: null, done: new Promise<OutcomeResult>((resolve) => (finish = resolve)) };
  w.__outcome = state;
  const list = () => document.querySelector('[role="listbox"][aria-label="Vault items"]');
  const rows = () => list()?.querySelectorAll('[role="option"]').length ?? 0;
  // The box that scrolls the list: the listbox or the nearest of its ancestors that scrolls.
  const scroller = () => {
    for (let el = list(); el; el = el.parentElement) {
      const overflow = getComputedStyle(el).overflowY;
      if ((overflow === "auto" || overflow === "scroll") && el.scrollHeight > el.clientHeight) return el;
    }
    return list();
  };
  let start = 0;
  let rowsAtEvent = 0;
  let scrollTopAtEvent = 0;
  const close = (painted: boolean, at: number) => {
    if (state.result) return;
    clearTimeout(timer);
    window.removeEventListener(spec.type, onEvent, { capture: true });
    state.result = { painted, toPaintMs: Math.round(painted ? at - start : 0), rowsAtEvent, rowsAtPaint: rows(), scrollTopAtEvent };
    finish(state.result);
  };
  const shown = () => {
    if (!spec.onScreen) {
      const el = document.querySelector(spec.outcome);
      return el !== null && el.getClientRects().length > 0;
    }
    const box = scroller()?.getBoundingClientRect();
    if (box === undefined) return false;
    return [...document.querySelectorAll(spec.outcome)].some((el) => {
      const r = el.getBoundingClientRect();
      return r.height > 0 && r.bottom > box.top && r.top < box.bottom;
    });
  };
  const look = () => {
    if (state.result) return;
    if (!shown()) return void requestAnimationFrame(look);
    // This frame paints it; the task posted now runs after that paint.
    const channel = new MessageChannel();
    channel.port1.onmessage = () => close(true, performance.now());
    channel.port2.postMessage(null);
  };
  function onEvent(event: Event) {
    if (spec.value !== undefined && (event.target as HTMLInputElement | null)?.value !== spec.value) return;
    window.removeEventListener(spec.type, onEvent, { capture: true });
    start = event.timeStamp;
    rowsAtEvent = rows();
    scrollTopAtEvent = Math.round(scroller()?.scrollTop ?? 0);
    requestAnimationFrame(look);
  }
  window.addEventListener(spec.type, onEvent, { capture: true });
  const timer = setTimeout(() => close(false, 0), spec.timeoutMs);
}

export function outcomeResult(): Promise<OutcomeResult> {
  const w = window as unknown as { __outcome?: { done: Promise<OutcomeResult> } };
  if (!w.__outcome) return Promise.reject(new Error("no outcome watch armed"));
  return w.__outcome.done;
}

export interface ScrollResult {
  scrollTop: number;
  /** Where it was asked to go, reached or not. */
  at: boolean;
  rows: number;
}

/** Scrolls the list to the end of what it holds now (or to its top, or halfway), as a user
 * dragging its scroll bar would, and answers after the next frame where it stands. */
export function scrollList(to: "top" | "middle" | "end"): Promise<ScrollResult> {
  const list = document.querySelector('[role="listbox"][aria-label="Vault items"]');
  let box: Element | null = list;
  for (let el = list; el; el = el.parentElement) {
    const overflow = getComputedStyle(el).overflowY;
    if ((overflow === "auto" || overflow === "scroll") && el.scrollHeight > el.clientHeight) {
      box = el;
      break;
    }
  }
  if (!box) return Promise.reject(new Error("no list in the page"));
  const scroller = box;
  const middle = Math.round((scroller.scrollHeight - scroller.clientHeight) / 2);
  scroller.scrollTop = to === "end" ? scroller.scrollHeight : to === "middle" ? middle : 0;
  return new Promise((resolve) =>
    requestAnimationFrame(() =>
      requestAnimationFrame(() =>
        resolve({
          scrollTop: Math.round(scroller.scrollTop),
          at:
            to === "end"
              ? scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2
              : to === "middle"
                ? Math.abs(scroller.scrollTop - middle) <= 2
                : scroller.scrollTop === 0,
          rows: list?.querySelectorAll('[role="option"]').length ?? 0,
        }),
      ),
    ),
  );
}

/** Scrolls the list until the element `css` matches stands in its middle, as a user scrolling to
 * a row before clicking it, and answers after the next two frames (rows sized on sight have
 * taken their size by then). */
export function scrollIntoSight(css: string): Promise<boolean> {
  const el = document.querySelector(css);
  if (!el) return Promise.resolve(false);
  el.scrollIntoView({ block: "center" });
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  return frame()
    .then(frame)
    .then(() => el.scrollIntoView({ block: "center" }))
    .then(frame)
    .then(() => true);
}
