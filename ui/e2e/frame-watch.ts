// frame-watch.ts — what every painted frame of the item list shows, for the browser and the
// window tiers alike: the rows on screen, found as the pointer finds them, and where the row the
// user was looking at stands. Read once each frame is laid out, just before its paint: a resize
// observer runs there, and a frame callback resizes what it watches in every frame.

export interface Frame {
  ids: string[];
  anchorTop: number | null;
  /** Where the first row on screen stands. */
  firstTop: number | null;
}

/** The row the user was looking at: the selected row if on screen, else the first on screen. */
export interface Watched {
  anchor: string;
  top: number;
  height: number;
}

/**
 * In the page (self-contained: handed over as source): starts sampling every frame once the
 * first `startOn` event reaches the window; `window.stopWatchingFrames()` ends it and answers
 * the frames (`window.framesSeen()` counts them meanwhile). Answers the anchor and where it stands.
 */
export function watchFrames(startOn: string): Watched {
  const list = document.querySelector<HTMLElement>(".items-list")!;
  const box = list.getBoundingClientRect();
  const onScreen = (row: HTMLElement) => {
    const rect = row.getBoundingClientRect();
    return rect.height > 0 && rect.bottom > box.top && rect.top < box.bottom;
  };
  const shown = [...list.querySelectorAll<HTMLElement>(".item-row:not([hidden])")];
  const anchor = shown.find((row) => row.classList.contains("is-selected") && onScreen(row)) ?? shown.find(onScreen)!;
  const seen: { ids: string[]; anchorTop: number | null; firstTop: number | null }[] = [];
  let started = false;
  let running = true;
  window.addEventListener(startOn, () => (started = true), { capture: true, once: true });
  // One probe every few pixels down the middle of the column (rows are some 50 px tall).
  const x = box.left + box.width / 2;
  const sample = () => {
    if (!running || !started) return;
    const ids: string[] = [];
    let first: HTMLElement | null = null;
    for (let y = box.top + 1; y < box.bottom; y += 6) {
      const row = document.elementFromPoint(x, y)?.closest<HTMLElement>(".item-row");
      const id = row?.dataset.id;
      if (id !== undefined && ids.at(-1) !== id) ids.push(id);
      first ??= row ?? null;
    }
    const rect = anchor.isConnected && !anchor.hidden ? anchor.getBoundingClientRect() : null;
    seen.push({ ids, anchorTop: rect !== null && rect.height > 0 ? rect.top : null, firstTop: first === null ? null : first.getBoundingClientRect().top });
  };
  const ticker = document.createElement("div");
  ticker.style.cssText = "position: fixed; left: 0; top: 0; width: 1px; height: 1px; pointer-events: none";
  document.body.append(ticker);
  const laidOut = new ResizeObserver(sample);
  laidOut.observe(ticker);
  const tick = () => {
    if (!running) return;
    ticker.style.width = ticker.style.width === "1px" ? "2px" : "1px";
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  (window as unknown as { framesSeen: () => number }).framesSeen = () => seen.length;
  (window as unknown as { stopWatchingFrames: () => typeof seen }).stopWatchingFrames = () => {
    running = false;
    laidOut.disconnect();
    ticker.remove();
    return seen;
  };
  const rect = anchor.getBoundingClientRect();
  return { anchor: anchor.dataset.id!, top: rect.top, height: rect.height };
}

/** In the page: ends the watch and answers its frames. */
export function stopWatchingFrames(): Frame[] {
  return (window as unknown as { stopWatchingFrames: () => Frame[] }).stopWatchingFrames();
}

/**
 * What went wrong over the frames, in words: the first frame of each fault and how many. Every
 * frame's rows must be one run of `final` (the list once settled), in its order, and the anchor
 * must stand within its own height of where it stood.
 */
export function frameFaults(seen: Frame[], final: string[], watched: Watched, titleOf: Map<string, string>): string[] {
  const found = new Map<string, { first: string; frames: number }>();
  const fault = (kind: string, text: string) => {
    const entry = found.get(kind) ?? { first: text, frames: 0 };
    entry.frames++;
    found.set(kind, entry);
  };
  const at = new Map(final.map((id, n) => [id, n]));
  const name = (id: string) => titleOf.get(id) ?? id;
  if (seen.length === 0) fault("none", "no frame sampled");
  seen.forEach((frame, n) => {
    if (!isOneRun(frame, at)) {
      fault("run", `frame ${n}: the rows on screen are not one run of the list: ${frame.ids.map(name).join(" | ") || "none"}`);
    }
    if (frame.anchorTop === null) fault("gone", `frame ${n}: the anchor row "${name(watched.anchor)}" is not on screen`);
    else if (Math.abs(frame.anchorTop - watched.top) >= watched.height) {
      fault("moved", `frame ${n}: the anchor row "${name(watched.anchor)}" stands at ${Math.round(frame.anchorTop)} px, it stood at ${Math.round(watched.top)}`);
    }
  });
  return [...found.values()].map(({ first, frames }) => `${first} (${frames} of ${seen.length} frames)`);
}

/** Whether the frame's rows are one run of the list whose places `at` gives, in its order. */
export function isOneRun(frame: Frame, at: ReadonlyMap<string, number>): boolean {
  const places = frame.ids.map((id) => at.get(id) ?? -1);
  return places.length > 0 && places.every((place, k) => place >= 0 && (k === 0 || place === places[k - 1] + 1));
}

/** What the page saw when the user's scroll began. */
export interface ScrollStart {
  /** Whether the list was still being built. */
  building: boolean;
  /** The watched row's top, and the frames sampled before. */
  top: number;
  frame: number;
}

/**
 * In the page (self-contained), after `watchFrames`: notes, at the first `type` event (of `key`,
 * when given) to reach the window, the list then as a ScrollStart; `window.scrollStart` holds it.
 */
export function noteScrollStart({ type, key, anchor }: { type: string; key: string | null; anchor: string }): void {
  const list = document.querySelector<HTMLElement>(".items-list")!;
  const note = (event: Event) => {
    if (key !== null && (event as KeyboardEvent).key !== key) return;
    window.removeEventListener(type, note, true);
    (window as unknown as { scrollStart: ScrollStart }).scrollStart = {
      building: list.querySelectorAll(".item-row:not([hidden])").length < list.querySelectorAll(".item-row").length,
      top: list.querySelector(`.item-row[data-id="${anchor}"]`)!.getBoundingClientRect().top,
      frame: (window as unknown as { framesSeen: () => number }).framesSeen(),
    };
  };
  window.addEventListener(type, note, true);
}

/**
 * What went wrong over the frames of a scroll down the list that began at `start`: every frame
 * must be one run of `final`, and from the scroll on the list moves only down (from one frame
 * to the next, the first row on screen is a later one, or the same one no lower).
 */
export function scrollDownFaults(seen: Frame[], final: string[], start: ScrollStart, titleOf: Map<string, string>): string[] {
  const at = new Map(final.map((id, n) => [id, n]));
  const name = (id: string) => titleOf.get(id) ?? id;
  const faults: string[] = [];
  const broken = seen.findIndex((frame) => !isOneRun(frame, at));
  if (broken >= 0) faults.push(`frame ${broken} of ${seen.length}: not one run of the list: ${seen[broken].ids.map(name).join(" | ") || "none"}`);
  const back = seen.findIndex((now, n) => {
    if (n === 0 || n < start.frame) return false;
    const was = seen[n - 1];
    const [from, to] = [at.get(was.ids[0]) ?? -1, at.get(now.ids[0]) ?? -1];
    return to < from || (to === from && (now.firstTop ?? 0) > (was.firstTop ?? 0) + 1);
  });
  const where = (frame: Frame) => `${name(frame.ids[0])} at ${Math.round(frame.firstTop ?? Number.NaN)} px`;
  if (back >= 0) faults.push(`frame ${back} of ${seen.length}: the list moved back up: ${where(seen[back - 1])}, then ${where(seen[back])}`);
  return faults;
}
