import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/svelte";
import { tick } from "svelte";
import type { ItemSummary } from "../../api/types";
import ItemList from "./ItemList.svelte";

// Enough rows for a build of several steps: the first screens at once, then the steps.
const N = 1500;
// A screen of the test's window holds at most this many rows: a row is at least 50 px tall.
// (jsdom lays nothing out, so the list starts at its top and holds no row in place.)
const SCREEN = Math.ceil(window.innerHeight / 50);

function listOf(count: number, prefix = "item"): ItemSummary[] {
  return Array.from({ length: count }, (_, n) => ({
    id: `${prefix}-${n}`,
    kind: "password",
    title: `${prefix} ${String(n).padStart(5, "0")}`,
    subtitle: "",
    updated: 1,
  }));
}

const rowElements = () => [...document.querySelectorAll<HTMLElement>(".items-list .item-row")];
const builtIds = () => rowElements().map((row) => row.dataset.id);
const shownIds = () => rowElements().filter((row) => !row.hidden).map((row) => row.dataset.id);
const idsOf = (items: ItemSummary[]) => items.map((item) => item.id);

/** The rows in the page are rows of `list`, in its order. */
function expectInOrder(ids: (string | undefined)[], list: ItemSummary[]) {
  const inPage = new Set(ids);
  expect(ids).toEqual(idsOf(list.filter((item) => inPage.has(item.id))));
}

/** What a first build or a new list has at once: its first screen, from the top, in order, and not all of it. */
function expectFirstScreen(list: ItemSummary[], ids = shownIds()) {
  expect(ids.length).toBeGreaterThanOrEqual(SCREEN);
  expect(ids.length).toBeLessThan(list.length);
  expect(ids).toEqual(idsOf(list.slice(0, ids.length)));
}

/** The microtasks of a render and its effects, without moving the clock (no build step runs). */
async function rendered() {
  await tick();
  await tick();
}

/** One build step more: the first waits for a frame and a task after it, later ones a task each. */
async function step() {
  const before = rowElements().length;
  while (rowElements().length === before && vi.getTimerCount() > 0) await vi.advanceTimersToNextTimerAsync();
}

function show(items: ItemSummary[], extra: { shown?: ItemSummary[]; selectedId?: string | null } = {}) {
  const props = { items, shown: extra.shown ?? items, selectedId: extra.selectedId ?? null, emptyText: "No items", onselect: vi.fn() };
  const view = render(ItemList, props);
  return { view, props };
}

describe("ItemList builds a long list in steps", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("a reply that deletes and re-sorts mid-build keeps the built rows' elements and ends with exactly the new list", async () => {
    const items = listOf(N);
    const { view, props } = show(items);
    await rendered();
    expectFirstScreen(items, builtIds());
    const first = rowElements().length;
    await step();
    const builtBefore = rowElements().length;
    expect(builtBefore).toBeGreaterThan(first);
    expect(builtBefore).toBeLessThan(N);
    const elementOf = new Map(rowElements().map((row) => [row.dataset.id, row]));

    // Every third item deleted, built or not, and a dozen built rows renamed to the end (a
    // reply's order is the titles' order, so the rest keep theirs).
    const moved = new Set(items.slice(0, builtBefore).filter((_, n) => n % 17 === 5).slice(0, 12).map((item) => item.id));
    const next = [...items.filter((item, n) => n % 3 !== 1 && !moved.has(item.id)), ...items.filter((item) => moved.has(item.id))];
    await view.rerender({ ...props, items: next, shown: next });
    await rendered();
    // Built at once: the first screen of the new list and every row built before that is still
    // listed, in the new order; of the new rows, few.
    expectInOrder(builtIds(), next);
    expect(shownIds().slice(0, SCREEN)).toEqual(idsOf(next.slice(0, SCREEN)));
    for (const item of next) if (elementOf.has(item.id)) expect(builtIds()).toContain(item.id);
    expect(builtIds().filter((id) => !elementOf.has(id)).length).toBeLessThan(N / 10);
    // A renamed row moves to another group of rows, built anew there; every other keeps its element.
    for (const row of rowElements()) {
      if (elementOf.has(row.dataset.id) && !moved.has(row.dataset.id!)) expect(row).toBe(elementOf.get(row.dataset.id));
    }

    await vi.runAllTimersAsync();
    expect(builtIds()).toEqual(next.map((item) => item.id));
    expect(shownIds()).toEqual(next.map((item) => item.id));
  });

  /** Runs the build to its end, one step at a time: each builds more rows, kept in list order. */
  async function stepsInOrder(list: ItemSummary[]): Promise<void> {
    while (vi.getTimerCount() > 0) {
      const before = rowElements().length;
      await step();
      if (vi.getTimerCount() === 0 && rowElements().length === before) break;
      expect(rowElements().length).toBeGreaterThan(before);
      expectInOrder(builtIds(), list);
    }
  }

  // The kept rows of a reply keep their elements, wherever they sit in the new list; what is
  // built at once is only the first rows and the kept ones, the new rows between them come in steps.
  const KEPT = listOf(N).slice(0, 50);
  const OTHER = listOf(N, "other");
  it.each([
    ["complete", "at the end", [...OTHER.slice(0, 1000), ...KEPT]],
    ["complete", "in the middle", [...OTHER.slice(0, 600), ...KEPT, ...OTHER.slice(600, 1200)]],
    ["complete", "none", OTHER.slice(0, 1250)],
    ["still building", "at the end", [...OTHER.slice(0, 1000), ...KEPT]],
    ["still building", "in the middle", [...OTHER.slice(0, 600), ...KEPT, ...OTHER.slice(600, 1200)]],
    ["still building", "none", OTHER.slice(0, 1250)],
  ])("a reply over a list %s with its kept rows %s builds the first rows and the kept ones at once", async (before, _where, next) => {
    const items = listOf(N);
    const { view, props } = show(items);
    await rendered();
    if (before === "complete") await vi.runAllTimersAsync();
    else await step();
    if (before === "complete") expect(rowElements()).toHaveLength(N);
    else expect(rowElements().length).toBeLessThan(N);
    const elementOf = new Map(rowElements().map((row) => [row.dataset.id, row]));

    await view.rerender({ ...props, items: next, shown: next });
    await rendered();
    const atOnce = next.filter((item, n) => n < SCREEN || elementOf.has(item.id));
    // At once: the new list's first screen and every kept row, in the new order, and few new rows.
    expectInOrder(builtIds(), next);
    for (const item of atOnce) expect(builtIds()).toContain(item.id);
    expect(builtIds().length - atOnce.length).toBeLessThan(N / 10);
    for (const row of rowElements()) if (elementOf.has(row.dataset.id)) expect(row).toBe(elementOf.get(row.dataset.id));

    await stepsInOrder(next);
    for (const row of rowElements()) if (elementOf.has(row.dataset.id)) expect(row).toBe(elementOf.get(row.dataset.id));
    expect(builtIds()).toEqual(next.map((item) => item.id));
    expect(shownIds()).toEqual(next.map((item) => item.id));
  });

  it("a save or a delete over a complete list builds every kept row at once", async () => {
    const items = listOf(N);
    const { view, props } = show(items);
    await vi.runAllTimersAsync();
    const kept = rowElements()[N - 1];
    const savedRow = rowElements()[1000];
    const saved = [...items.slice(0, 1000), ...items.slice(1001), { ...items[1000], title: "zzz last" }];
    await view.rerender({ ...props, items: saved, shown: saved });
    await rendered();
    expect(builtIds()).toEqual(saved.map((item) => item.id));
    expect(rowElements()[N - 2]).toBe(kept);
    // The saved row is the same element, moved, showing its new title.
    expect(rowElements()[N - 1]).toBe(savedRow);
    expect(savedRow.querySelector(".item-title")).toHaveTextContent("zzz last");
  });

  it("the focused row keeps its element and the focus when it moves to another group", async () => {
    const items = listOf(N);
    const focusedItem = items[180];
    const { view, props } = show(items);
    await vi.runAllTimersAsync();
    // Selected once the list is built, as a click selects it.
    await view.rerender({ ...props, selectedId: focusedItem.id });
    const row = rowElements().find((element) => element.dataset.id === focusedItem.id) as HTMLElement;
    row.focus();
    const box = row.parentElement;
    // The rest of its group goes: the row alone is too few for a group and joins the one before.
    const next = items.filter((_, n) => n < 100 || n === 180 || n >= 200);
    await view.rerender({ ...props, selectedId: focusedItem.id, items: next, shown: next });
    await rendered();
    expect(row.isConnected).toBe(true);
    expect(row.parentElement).not.toBe(box);
    expect(document.activeElement).toBe(row);
  });

  it("a search typed mid-build shows its first matches at once, builds the other matches next, and a cleared one shows every row", async () => {
    const items = listOf(N);
    const { view, props } = show(items);
    await rendered();
    await step();
    // Every seventh item, most of them not built yet.
    const matches = items.filter((_, n) => n % 7 === 0);
    await view.rerender({ ...props, shown: matches });
    await rendered();
    expectFirstScreen(matches);

    // The steps build every other match before any row the search hides.
    const hiddenBuilt = () => rowElements().filter((row) => row.hidden).length;
    while (vi.getTimerCount() > 0) {
      const hiddenBefore = hiddenBuilt();
      await step();
      if (hiddenBuilt() > hiddenBefore) expect(shownIds()).toEqual(idsOf(matches));
      else expectInOrder(shownIds(), matches);
    }
    expect(builtIds()).toHaveLength(N);
    expect(shownIds()).toEqual(matches.map((item) => item.id));

    await view.rerender({ ...props, shown: items });
    await vi.runAllTimersAsync();
    expect(shownIds()).toEqual(items.map((item) => item.id));
  });

  // A group box with no row shown leaves the column, or its gap stays between the shown rows.
  it.each([
    ["the first rows only", (n: number) => n < 50],
    ["none of the first group", (n: number) => n >= 150],
    ["one row far down", (n: number) => n === 1234],
    ["none", () => false],
  ])("a search that shows %s hides exactly the boxes with no row shown, and a cleared one shows them all", async (_, match) => {
    const items = listOf(N);
    const { view, props } = show(items);
    await vi.runAllTimersAsync();
    const boxes = () => [...document.querySelectorAll<HTMLElement>(".items-list .row-group")];
    const emptyBoxes = () => boxes().filter((box) => ![...box.children].some((row) => !(row as HTMLElement).hidden));
    expect(boxes().length).toBeGreaterThan(2);
    await view.rerender({ ...props, shown: items.filter((_, n) => match(n)) });
    await vi.runAllTimersAsync();
    expect(emptyBoxes().length).toBeGreaterThan(0);
    expect(boxes().filter((box) => box.hidden)).toEqual(emptyBoxes());
    await view.rerender({ ...props, shown: items });
    await vi.runAllTimersAsync();
    expect(boxes().filter((box) => box.hidden)).toEqual([]);
  });

  // Assistive technology hears the matches alone from the keystroke on, though the rows that go
  // leave the layout in later steps: a box whose laid-out rows all go is marked whole, and a row
  // on its own only in a box that keeps a match.
  it.each([
    ["a run far down", (n: number) => n >= 1000 && n < 1150],
    ["the first rows only", (n: number) => n < 50],
    ["every seventh row", (n: number) => n % 7 === 0],
  ])("a search that shows %s leaves only its matches in the listbox at once and through every step", async (_, match) => {
    const items = listOf(N);
    const { view, props } = show(items);
    await vi.runAllTimersAsync();
    const matches = items.filter((_, n) => match(n));
    const heard = () => rowElements().filter((row) => !row.hidden && row.closest('[aria-hidden="true"]') === null).map((row) => row.dataset.id);
    const marked = () => [...document.querySelectorAll<HTMLElement>(".items-list .item-row[aria-hidden], .items-list .row-group[aria-hidden]")];
    await view.rerender({ ...props, shown: matches });
    await rendered();
    expect(shownIds().length, "rows that go still laid out").toBeGreaterThan(matches.length);
    for (;;) {
      expect(heard()).toEqual(idsOf(matches));
      const keeping = new Set(rowElements().filter((row) => !row.hidden && !row.hasAttribute("aria-hidden")).map((row) => row.parentElement));
      const markedAlone = marked().filter((element) => element.classList.contains("item-row"));
      expect(markedAlone.filter((row) => !keeping.has(row.parentElement)), "rows marked in a box that keeps none").toEqual([]);
      if (vi.getTimerCount() === 0) break;
      await vi.advanceTimersToNextTimerAsync();
    }
    expect(shownIds()).toEqual(idsOf(matches));
    expect(marked()).toEqual([]);

    // Changed back before the steps hid the rows: every row laid out is heard again at once.
    await view.rerender({ ...props, shown: items });
    await vi.runAllTimersAsync();
    await view.rerender({ ...props, shown: matches });
    await rendered();
    expect(heard()).toEqual(idsOf(matches));
    await view.rerender({ ...props, shown: items });
    await rendered();
    expect(marked()).toEqual([]);
    expect(heard()).toEqual(shownIds());
    await vi.runAllTimersAsync();
    expect(heard()).toEqual(idsOf(items));
  });

  it("a search typed mid-build whose only match is not built yet shows it at once, not the empty text", async () => {
    const items = listOf(N);
    const { view, props } = show(items);
    await rendered();
    const last = [items[N - 1]];
    await view.rerender({ ...props, shown: last });
    await rendered();
    expect(shownIds()).toEqual([items[N - 1].id]);
    expect(document.querySelector(".list-empty")).toBeNull();
  });
});
