import { describe, expect, it } from "vitest";
import type { ItemSummary } from "../api/types";
import { HIDE_AT_ONCE, ListModel, type ListChange, type Viewport } from "./list-model";
import { GROUP_MAX, GROUP_MIN } from "./row-groups";

const summaries = (count: number, prefix: string): ItemSummary[] =>
  Array.from({ length: count }, (_, n) => ({ id: `${prefix}-${n}`, kind: "password", title: `${prefix} ${n}`, subtitle: "", updated: 1 }));

/** The viewport's rows; a screen holds this many. */
const ROWS = 20;
/** No row on screen: nothing to hold. */
const atTop: Viewport = { inView: [], selectedInView: null, rows: ROWS };
const onScreen = (inView: readonly ItemSummary[] | string[], selectedInView: string | null = null): Viewport => ({
  inView: inView.map((item) => (typeof item === "string" ? item : item.id)),
  selectedInView,
  rows: ROWS,
});

/** The ids in the page, in page order, and those shown. */
function page(change: ListChange, model: ListModel) {
  const built = change.groups.flatMap((group) => group.ids);
  return { built, shown: built.filter((id) => model.isVisible(id)) };
}

function finish(model: ListModel, size = 1000): ListChange[] {
  const steps: ListChange[] = [];
  for (let change = model.step(size, atTop); ; change = model.step(size, atTop)) {
    steps.push(change);
    if (!change.more) return steps;
  }
}

describe("ListModel: a reply keeps the rows it kept and builds at once what its viewport shows", () => {
  const N = 1500;
  const OLD = summaries(N, "old");
  const NEW = summaries(N, "new");

  // Before the reply: the whole list built, or its first screens and one step of 100.
  function before(state: "complete" | "still building") {
    const model = new ListModel();
    let change = model.update(OLD, OLD, atTop);
    if (state === "complete") change = finish(model).at(-1) as ListChange;
    else change = model.step(100, atTop);
    return { model, built: page(change, model).built };
  }

  // The viewport over the built rows: their first screen, the middle one, the last.
  const VIEWS: Record<string, (built: string[]) => string[]> = {
    top: (built) => built.slice(0, ROWS),
    middle: (built) => built.slice(Math.floor(built.length / 2) - ROWS / 2, Math.floor(built.length / 2) + ROWS / 2),
    end: (built) => built.slice(-ROWS),
  };

  // Every seventh built row is kept (two or more on any screen), placed among new ids.
  const PLACES: Record<string, (kept: ItemSummary[]) => ItemSummary[]> = {
    "at the end": (kept) => [...NEW.slice(0, N - kept.length), ...kept],
    "in the middle": (kept) => [...NEW.slice(0, 700), ...kept, ...NEW.slice(700, N - kept.length)],
    none: () => NEW,
    spread: (kept) => {
      const out = NEW.slice(0, N - kept.length);
      const gap = Math.floor(out.length / Math.max(1, kept.length));
      kept.forEach((item, k) => out.splice(k * (gap + 1) + Math.floor(gap / 2), 0, item));
      return out;
    },
  };

  const cases = (["complete", "still building"] as const).flatMap((state) =>
    Object.keys(PLACES).flatMap((place) => Object.keys(VIEWS).map((view) => [state, place, view] as const)),
  );

  it.each(cases)("over a list %s, kept ids %s, scrolled to the %s", (state, place, view) => {
    const { model, built } = before(state);
    const chosen = new Set(built.filter((_, n) => n % 7 === 3));
    const next = PLACES[place](OLD.filter((item) => chosen.has(item.id)));
    expect(next).toHaveLength(N);
    const kept = next.filter((item) => chosen.has(item.id));
    const keptIds = new Set(kept.map((item) => item.id));
    const inView = VIEWS[view](built);
    const from = new Map(kept.map((item) => [item.id, model.summary(item.id)]));

    const change = model.update(next, next, { inView, selectedInView: null, rows: ROWS });
    const after = page(change, model);

    // Kept rows keep their elements: none is taken out, each keeps the summary it was built from.
    expect(change.removed.filter((id) => keptIds.has(id))).toEqual([]);
    for (const item of kept) expect(model.summary(item.id)).toBe(from.get(item.id));
    expect(after.built.filter((id) => keptIds.has(id))).toEqual(next.filter((item) => keptIds.has(item.id)).map((item) => item.id));

    // The anchor is the first row on screen that stays; without one the list starts at its top.
    const anchor = inView.find((id) => keptIds.has(id)) ?? null;
    expect(change.anchor).toBe(anchor);
    expect(change.toTop).toBe(anchor === null);
    const at = anchor === null ? 0 : next.findIndex((item) => item.id === anchor);
    // Wherever the anchor stands on screen, the rows of a screen above it and below it are there
    // at once; and what is built at once is a small part of the list, never the rows down to
    // the old scroll offset.
    for (const item of next.slice(Math.max(0, at - ROWS + 1), at + ROWS)) expect(model.isVisible(item.id)).toBe(true);
    expect(after.built.filter((id) => !keptIds.has(id)).length).toBeLessThan(N / 10);

    // The steps build the rest and never take a kept row out.
    const steps = finish(model, 100);
    for (const step of steps) expect(step.removed).toEqual([]);
    const end = page(steps.at(-1) as ListChange, model);
    expect(end.built).toEqual(next.map((item) => item.id));
    expect(end.shown).toEqual(next.map((item) => item.id));
    for (const item of kept) expect(model.summary(item.id)).toBe(from.get(item.id));
  });

  it("the selected row on screen anchors the list, wherever its rename sorts it", () => {
    const model = new ListModel();
    model.update(OLD, OLD, atTop);
    finish(model);
    const renamed = { ...OLD[1200], title: "aaa first" };
    const next = [renamed, ...OLD.slice(0, 1200), ...OLD.slice(1201)];
    const inView = OLD.slice(1190, 1210).map((item) => item.id);
    const change = model.update(next, next, { inView, selectedInView: renamed.id, rows: ROWS });
    expect(change.anchor).toBe(renamed.id);
    // Shown anew from its new summary in its own element; every other row kept as it was.
    expect(change.removed).toEqual([]);
    expect(change.changed).toEqual([renamed.id]);
    expect(model.summary(renamed.id)).toBe(renamed);
    expect(page(change, model).shown).toEqual(next.map((item) => item.id));
  });
});

describe("ListModel: searches", () => {
  const N = 2000;
  const ALL = summaries(N, "row");

  it("narrowing hides only the rows that go, those about the screen at once, and clearing shows again only the viewport's at once", () => {
    const model = new ListModel();
    model.update(ALL, ALL, atTop);
    finish(model);
    const matches = ALL.filter((_, n) => n % 10 === 0);
    const narrowed = model.update(ALL, matches, atTop);
    // The screens from the top are matches only; the rest that go are hidden in the steps.
    const shownNow = page(narrowed, model).shown;
    expect(shownNow.slice(0, 2 * ROWS)).toEqual(matches.slice(0, 2 * ROWS).map((item) => item.id));
    expect(narrowed.hidden.length).toBeLessThan((N - matches.length) / 2);
    expect(narrowed.revealed).toEqual([]);
    expect(narrowed.removed).toEqual([]);
    expect(narrowed.more).toBe(true);
    const hiding = finish(model, 300);
    const hidden = [narrowed, ...hiding].flatMap((change) => change.hidden);
    expect(new Set(hidden).size).toBe(N - matches.length);
    expect(hidden.filter((id) => matches.some((item) => item.id === id))).toEqual([]);
    expect(page(hiding.at(-1) as ListChange, model).shown).toEqual(matches.map((item) => item.id));

    // Cleared while the match at row 1,500 stands at the top of the screen.
    const inView = matches.slice(150, 152).map((item) => item.id);
    const cleared = model.update(ALL, ALL, { inView, selectedInView: null, rows: ROWS });
    expect(cleared.anchor).toBe(ALL[1500].id);
    // The screens about it, whatever its place on screen; the rest in steps.
    for (const item of ALL.slice(1500 - ROWS + 1, 1500 + ROWS)) expect(model.isVisible(item.id)).toBe(true);
    expect(cleared.revealed.length).toBeLessThan(N / 10);
    expect(cleared.hidden).toEqual([]);
    const steps = finish(model, 500);
    expect(steps.flatMap((step) => step.revealed).length + cleared.revealed.length).toBe(N - matches.length);
    expect(page(steps.at(-1) as ListChange, model).shown).toHaveLength(N);
  });

  // The rows that go above the first match: few go at once and the list starts at its top; many
  // stay while the first match is held at the top of the screen and the steps hide them first.
  it.each([
    { name: "few", from: HIDE_AT_ONCE - 50, atTop: false },
    { name: "many", from: HIDE_AT_ONCE + 50, atTop: true },
  ])("a search whose first match has $name rows going above it", ({ from, atTop: held }) => {
    const model = new ListModel();
    model.update(ALL, ALL, atTop);
    finish(model);
    const matches = ALL.filter((_, n) => n >= from && n % 2 === 0);
    const change = model.update(ALL, matches, onScreen(ALL.slice(1, 1 + ROWS)));
    expect(change.anchorAtTop).toBe(held);
    expect(change.toTop).toBe(!held);
    expect(change.anchor).toBe(held ? matches[0].id : null);
    // From the first match on, the page shows the matches alone for the screens about it.
    const shown = page(change, model).shown;
    const firstAt = shown.indexOf(matches[0].id);
    expect(firstAt).toBe(held ? from : 0);
    expect(shown.slice(firstAt, firstAt + 2 * ROWS)).toEqual(matches.slice(0, 2 * ROWS).map((item) => item.id));
    // The next step hides what is left above before it does anything else.
    const next = model.step(2 * from, change.anchor === null ? atTop : onScreen(matches.slice(0, ROWS)));
    expect(next.revealed).toEqual([]);
    expect(page(next, model).shown.slice(0, ROWS)).toEqual(matches.slice(0, ROWS).map((item) => item.id));
  });

  // A page that hides rows cheaply enough takes every row that goes out at once, wherever the
  // first match lies; one that does not hides those about the screen and leaves the rest to
  // the steps.
  it.each([
    { name: "far below the top of the screen", from: 1200, screen: 0 },
    { name: "a screen above the anchor's", from: 0, screen: 1500 },
  ])("a narrowing within what the page can hide at once, the first match $name, hides every row that goes", ({ from, screen }) => {
    const matches = ALL.filter((_, n) => n >= from && n % 3 === 0);
    const going = N - matches.length;
    for (const [hideAtOnce, all] of [[going, true], [going - 1, false]] as const) {
      const model = new ListModel();
      model.update(ALL, ALL, atTop);
      finish(model);
      const view = onScreen(ALL.slice(screen, screen + ROWS));
      const change = model.update(ALL, matches, view, hideAtOnce);
      expect(change.hidden.length === going).toBe(all);
      expect(model.hiding).toBe(!all);
      if (all) {
        // Nothing waits: the matches alone are in view, held where they stood or from the top.
        expect(change.anchorAtTop).toBe(false);
        expect(page(change, model).shown.slice(0, ROWS)).toEqual(matches.slice(0, ROWS).map((item) => item.id));
      }
    }
  });

  // A scroll of the user's begins while the steps have rows to hide: all go at once, and the
  // row kept in place is the one on screen that stays, or (the screen on rows that go only)
  // the first shown row after the screen's top.
  it.each([
    { name: "a match on screen", inView: (m: ItemSummary[]) => [ALL[1199], m[60], ALL[1201]], anchor: (m: ItemSummary[]) => m[60].id },
    { name: "only rows that go on screen", inView: () => [ALL[1501], ALL[1502]], anchor: (m: ItemSummary[]) => m[76].id },
    { name: "nothing on screen", inView: () => [], anchor: () => null },
  ])("a scroll as a narrowing's rows go: every one hidden at once, with $name", ({ inView, anchor }) => {
    const model = new ListModel();
    model.update(ALL, ALL, atTop);
    finish(model);
    const matches = ALL.filter((_, n) => n % 20 === 0);
    const change = model.update(ALL, matches, onScreen([matches[60]], matches[60].id));
    expect(model.hiding).toBe(true);
    const scroll = model.hideLeaving(onScreen(inView(matches))) as ListChange;
    expect(scroll.anchor).toBe(anchor(matches));
    expect(scroll.revealed).toEqual([]);
    expect([...change.hidden, ...scroll.hidden].sort()).toEqual(ALL.filter((_, n) => n % 20 !== 0).map((item) => item.id).sort());
    expect(page(scroll, model).shown).toEqual(matches.map((item) => item.id));
    expect(model.hiding).toBe(false);
    expect(model.hideLeaving(atTop)).toBeNull();
  });

  it("a search typed during a build shows its matches at the top at once, before any other row", () => {
    const model = new ListModel();
    model.update(ALL, ALL, atTop);
    model.step(100, atTop);
    const matches = ALL.filter((_, n) => n > 1800);
    const inView = ALL.slice(100, 120).map((item) => item.id);
    const change = model.update(ALL, matches, { inView, selectedInView: null, rows: ROWS });
    expect(change.toTop).toBe(true);
    // The first screen of matches, and whatever else is shown is the run of matches after it.
    const shown = page(change, model).shown;
    expect(shown.length).toBeGreaterThanOrEqual(ROWS);
    expect(shown).toEqual(matches.slice(0, shown.length).map((item) => item.id));
    const next = model.step(1000, atTop);
    expect(page(next, model).shown).toEqual(matches.map((item) => item.id));
  });
});

// Where the screen settles once a change's hidden rows leave the layout, and after each step:
// the page's shown rows, in order, and a screen of `view.rows` rows placed as the view places
// it (at the list's top; the anchor at the top of the screen; the anchor where it stood), but
// never past either end of the list: the scroll stops at its top, and a screen ends at the
// last shown row at most. An anchor held at the top of the screen stays there: the page makes
// room below the list's end for a screen the rows after it do not fill.
function settledScreen(change: ListChange, model: ListModel, before: Viewport): string[] {
  const shown = page(change, model).shown;
  const at = change.anchor === null ? -1 : shown.indexOf(change.anchor);
  if (change.anchorAtTop && at >= 0) return shown.slice(at, at + before.rows);
  let start = 0;
  if (!change.toTop && at >= 0) start = at - Math.max(0, before.inView.indexOf(change.anchor as string));
  start = Math.max(0, Math.min(start, shown.length - before.rows));
  return shown.slice(start, start + before.rows);
}

describe("ListModel: from a search's keystroke on, the screen shows its matches alone, whatever the last reply left", () => {
  const N = 3000;
  const ALL = summaries(N, "row");
  // Rows between the screen and a match far from it: more than a narrowing hides at once.
  const FAR = 1200;
  const MID = 1600;
  const END = N - ROWS;
  const built = () => {
    const model = new ListModel();
    model.update(ALL, ALL, atTop);
    finish(model);
    return model;
  };
  // A reply took the selected row away: it falls to the first row, and the list goes to its top.
  const fellToFirst = (model: ListModel, items: ItemSummary[], view: Viewport): Viewport => {
    const change = model.update(items, items, view);
    model.around(items[0].id, onScreen(page(change, model).shown.slice(0, ROWS)));
    return onScreen(items.slice(0, ROWS), items[0].id);
  };

  // The list before the search: its rows, the screen, and the place of the screen the user
  // looked at last (before a reply moved the list), about which the matches lie.
  interface Stand {
    name: string;
    looked: number;
    /** The rows listed then. */
    length: number;
    make(): { model: ListModel; items: ItemSummary[]; view: Viewport };
  }
  const STANDS: Stand[] = [
    { name: "a row chosen on screen", looked: MID, length: N, make: () => ({ model: built(), items: ALL, view: onScreen(ALL.slice(MID, MID + ROWS), ALL[MID + 5].id) }) },
    { name: "the end reached by the wheel", looked: END, length: N, make: () => ({ model: built(), items: ALL, view: onScreen(ALL.slice(END)) }) },
    {
      name: "the last row deleted",
      looked: END,
      length: N - 1,
      make: () => {
        const model = built();
        const items = ALL.slice(0, -1);
        return { model, items, view: fellToFirst(model, items, onScreen(ALL.slice(END), ALL[N - 1].id)) };
      },
    },
    {
      name: "the first row deleted",
      looked: 0,
      length: N - 1,
      make: () => {
        const model = built();
        const items = ALL.slice(1);
        return { model, items, view: fellToFirst(model, items, onScreen(ALL.slice(0, ROWS), ALL[0].id)) };
      },
    },
    {
      name: "a row mid-list deleted",
      looked: MID,
      length: N - 1,
      make: () => {
        const model = built();
        const items = ALL.filter((_, n) => n !== MID + 5);
        return { model, items, view: fellToFirst(model, items, onScreen(ALL.slice(MID, MID + ROWS), ALL[MID + 5].id)) };
      },
    },
    {
      name: "an import that replaced every row",
      looked: MID,
      length: N,
      make: () => {
        const model = built();
        const items = summaries(N, "imported");
        const view = fellToFirst(model, items, onScreen(ALL.slice(MID, MID + ROWS), ALL[MID + 5].id));
        finish(model);
        return { model, items, view };
      },
    },
    {
      name: "the first build half done",
      looked: 0,
      length: N,
      make: () => {
        const model = new ListModel();
        model.update(ALL, ALL, atTop);
        model.step(N / 2, atTop);
        return { model, items: ALL, view: onScreen(ALL.slice(0, ROWS)) };
      },
    },
  ];

  // Where the matches lie about the screen looked at last: a few of them, fewer than a screen
  // holds from the first one down. A place past the list's ends leaves the case out (nothing
  // lies above the top, nor below the end).
  const PLACES: Record<string, number[]> = {
    "far above": [-FAR, -FAR + 5],
    "on screen": [3, 12],
    "far below": [FAR, FAR + 5],
    "on both sides": [-FAR, FAR],
    "far above and on screen": [-FAR, 17],
  };

  const cases = STANDS.flatMap((stand) =>
    Object.entries(PLACES)
      .map(([place, offsets]) => ({ stand: stand.name, place, places: offsets.map((offset) => stand.looked + offset), make: stand.make }))
      .filter(({ places }) => places.every((at) => at >= 0 && at < stand.length)),
  );

  it.each(cases)("$stand, the matches $place", ({ places, make }) => {
    const { model, items, view } = make();
    const matches = places.map((at) => items[at]);
    const ids = matches.map((item) => item.id);
    const screens: string[][] = [];
    let change = model.update(items, matches, view);
    let before = view;
    for (;;) {
      const screen = settledScreen(change, model, before);
      screens.push(screen);
      if (!change.more) break;
      before = onScreen(screen, before.selectedInView !== null && screen.includes(before.selectedInView) ? before.selectedInView : null);
      change = model.step(100, before);
    }
    // Every screen from the keystroke on: the matches alone, in order, with no gap.
    const faults = screens.flatMap((screen, n) => {
      const first = ids.indexOf(screen[0]);
      return first >= 0 && screen.every((id, k) => ids[first + k] === id) ? [] : [`step ${n}: ${screen.join(" ")}`];
    });
    expect(faults.length === 0 ? [] : [`${faults.length} of ${screens.length} screens`, ...faults.slice(0, 3)]).toEqual([]);
  });
});

describe("ListModel: one anchor for every change, step and key", () => {
  const N = 2000;
  const ALL = summaries(N, "row");
  const SCREEN = ALL.slice(1200, 1200 + ROWS);
  const built = () => {
    const model = new ListModel();
    model.update(ALL, ALL, atTop);
    finish(model);
    return model;
  };
  // Every other row: those on screen at even places stay.
  const EVEN = ALL.filter((_, n) => n % 2 === 0);

  it.each([
    { name: "the selected row on screen, not the first", shown: ALL, view: onScreen(SCREEN, SCREEN[7].id), anchor: SCREEN[7].id },
    { name: "the selected row on screen but gone: the first on screen that stays", shown: EVEN, view: onScreen(SCREEN.slice(1), SCREEN[3].id), anchor: SCREEN[2].id },
    { name: "no selected row on screen: the first on screen", shown: ALL, view: onScreen(SCREEN), anchor: SCREEN[0].id },
    { name: "the first on screen gone: the next that stays", shown: EVEN, view: onScreen(SCREEN.slice(1)), anchor: SCREEN[2].id },
    { name: "nothing on screen stays: the top", shown: ALL.slice(0, 10), view: onScreen(SCREEN), anchor: null },
    { name: "nothing on screen: the top", shown: EVEN, view: atTop, anchor: null },
  ])("a change holds $name", ({ shown, view, anchor }) => {
    const model = built();
    const change = model.update(ALL, shown, view);
    expect(change.anchor).toBe(anchor);
    expect(change.toTop).toBe(anchor === null);
  });

  // The rows of the first screens, built at once.
  const HEAD = ALL.slice(3, 3 + ROWS);
  it.each([
    { name: "the selected row on screen", view: onScreen(HEAD, HEAD[5].id), anchor: HEAD[5].id },
    { name: "the first row on screen", view: onScreen(HEAD), anchor: HEAD[0].id },
    { name: "nothing, with no row on screen", view: atTop, anchor: null },
  ])("a step during the first build holds $name, by the same rule", ({ view, anchor }) => {
    const model = new ListModel();
    model.update(ALL, ALL, atTop);
    const change = model.step(100, view);
    expect(change.anchor).toBe(anchor);
    expect(change.toTop).toBe(false);
  });

  it("a key to the last row during the first build has the screens about it at once, and the steps build the rest in order", () => {
    const model = new ListModel();
    const first = model.update(ALL, ALL, atTop);
    const last = ALL[N - 1].id;
    const change = model.around(last, onScreen(page(first, model).shown.slice(0, ROWS)));
    expect(change).not.toBeNull();
    // The screen it lands on, whichever edge it takes: a screen above it.
    for (const item of ALL.slice(N - ROWS)) expect(model.isVisible(item.id)).toBe(true);
    expect(change!.done).toBeLessThan(N / 10);
    // The screen on view holds until the page scrolls.
    expect(change!.anchor).toBe(ALL[0].id);
    const steps = finish(model, 300);
    expect(page(steps.at(-1) as ListChange, model).shown).toEqual(ALL.map((item) => item.id));
  });

  it("a key's row not shown, or not listed, builds nothing", () => {
    const model = new ListModel();
    model.update(ALL, EVEN, atTop);
    expect(model.around(ALL[1].id, atTop)).toBeNull();
    expect(model.around("no-such-row", atTop)).toBeNull();
    expect(model.isShown(ALL[1].id)).toBe(false);
    expect(model.isShown(ALL[N - 2].id)).toBe(true);
  });
});

// A small random source with a seed, so a failing sequence can be run again.
function seeded(seed: number) {
  let state = seed >>> 0;
  return (below: number) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % below;
  };
}

describe("ListModel: groups stay within their bounds", () => {
  it.each([[1], [2], [3], [4]])("after a random run of replies, searches and steps (seed %i)", (seed) => {
    const random = seeded(seed);
    const model = new ListModel();
    let serial = 0;
    const fresh = (count: number) => summaries(count, `s${serial++}`);
    let items = fresh(1500);
    let shown = items;
    let change = model.update(items, shown, atTop);
    for (let round = 0; round < 60; round++) {
      const what = random(5);
      if (what === 0) {
        // A reply: some rows go, new ones come in runs anywhere, one moves.
        const kept = items.filter(() => random(10) !== 0);
        const next: ItemSummary[] = [];
        for (const item of kept) {
          if (random(40) === 0) next.push(...fresh(1 + random(400)));
          next.push(item);
        }
        if (next.length > 1) next.push(next.splice(random(next.length), 1)[0]);
        items = next.slice(0, 4000);
        shown = items;
      } else if (what === 1) {
        shown = items.filter((_, n) => n % (2 + random(9)) === 0 || random(3) === 0);
      } else if (what === 2) {
        shown = items;
      }
      const view = page(change, model).shown;
      const start = random(Math.max(1, view.length));
      change = model.update(items, shown, { inView: view.slice(start, start + ROWS), selectedInView: null, rows: ROWS });
      for (let n = random(4); n > 0 && change.more; n--) change = model.step(1 + random(800), atTop);

      const sizes = change.groups.map((group) => group.ids.length);
      for (const [at, size] of sizes.entries()) {
        expect(size).toBeGreaterThan(0);
        expect(size).toBeLessThanOrEqual(GROUP_MAX);
        // A small group stands only where no neighbour has room for it.
        if (size < GROUP_MIN) {
          expect(at === 0 || sizes[at - 1] + size > GROUP_MAX).toBe(true);
          expect(at === sizes.length - 1 || sizes[at + 1] + size > GROUP_MAX).toBe(true);
        }
      }
      const built = page(change, model).built;
      expect(new Set(built).size).toBe(built.length);
      expect(built).toEqual(items.filter((item) => model.summary(item.id) !== undefined).map((item) => item.id));
    }
  });
});
