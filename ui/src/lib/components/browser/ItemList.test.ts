import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/svelte";
import { tick } from "svelte";
import type { ItemSummary } from "../../api/types";
import ItemList from "./ItemList.svelte";

// Enough rows for a build of several steps: the first rows at once, then 1,000 per task.
const N = 1500;
const FIRST = 120;

function listOf(count: number, prefix = "item"): ItemSummary[] {
  return Array.from({ length: count }, (_, n) => ({
    id: `${prefix}-${n}`,
    kind: "password",
    title: `${prefix} ${String(n).padStart(5, "0")}`,
    subtitle: "",
    updated: 1,
  }));
}

const rowElements = () => [...document.querySelectorAll<HTMLElement>(".items-list > .item-row")];
const builtIds = () => rowElements().map((row) => row.dataset.id);
const shownIds = () => rowElements().filter((row) => !row.hidden).map((row) => row.dataset.id);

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
    expect(rowElements()).toHaveLength(FIRST);
    await step();
    const builtBefore = rowElements().length;
    expect(builtBefore).toBeGreaterThan(FIRST);
    expect(builtBefore).toBeLessThan(N);
    const elementOf = new Map(rowElements().map((row) => [row.dataset.id, row]));

    // Every third item deleted, built or not, and the rest in reverse order: the rows built
    // before now sit at the end.
    const next = items.filter((_, n) => n % 3 !== 1).reverse();
    await view.rerender({ ...props, items: next, shown: next });
    await rendered();
    // Built at once: the new list up to its last row built before, so those rows keep their elements.
    const lastKept = next.map((item) => elementOf.has(item.id)).lastIndexOf(true);
    expect(builtIds()).toEqual(next.slice(0, lastKept + 1).map((item) => item.id));
    for (const row of rowElements()) if (elementOf.has(row.dataset.id)) expect(row).toBe(elementOf.get(row.dataset.id));

    await vi.runAllTimersAsync();
    expect(builtIds()).toEqual(next.map((item) => item.id));
    expect(shownIds()).toEqual(next.map((item) => item.id));
  });

  it("a replacement with all-new ids builds only the first rows at once, then the rest in steps", async () => {
    const { view, props } = show(listOf(N));
    await vi.runAllTimersAsync();
    expect(rowElements()).toHaveLength(N);

    const other = listOf(N, "other");
    await view.rerender({ ...props, items: other, shown: other });
    await rendered();
    expect(builtIds()).toEqual(other.slice(0, FIRST).map((item) => item.id));
    const counts = [];
    while (vi.getTimerCount() > 0) {
      await step();
      counts.push(rowElements().length);
    }
    expect(counts).toEqual([FIRST + 1000, FIRST + 2000, N].filter((count) => count <= N));
    expect(builtIds()).toEqual(other.map((item) => item.id));
  });

  it("a save or a delete over a complete list builds every kept row at once", async () => {
    const items = listOf(N);
    const { view, props } = show(items);
    await vi.runAllTimersAsync();
    const kept = rowElements()[N - 1];
    const saved = [...items.slice(0, 1000), ...items.slice(1001), { ...items[1000], title: "zzz last" }];
    await view.rerender({ ...props, items: saved, shown: saved });
    await rendered();
    expect(builtIds()).toEqual(saved.map((item) => item.id));
    expect(rowElements()[N - 2]).toBe(kept);
  });

  it("a search typed mid-build hides the rows built later too, and a cleared one shows every row", async () => {
    const items = listOf(N);
    const { view, props } = show(items);
    await rendered();
    await step();
    // Every seventh item, most of them not built yet.
    const matches = items.filter((_, n) => n % 7 === 0);
    await view.rerender({ ...props, shown: matches });
    await rendered();
    const built = new Set(builtIds());
    expect(shownIds()).toEqual(matches.filter((item) => built.has(item.id)).map((item) => item.id));

    await step();
    const builtLater = new Set(builtIds());
    expect(builtLater.size).toBeGreaterThan(built.size);
    expect(shownIds()).toEqual(matches.filter((item) => builtLater.has(item.id)).map((item) => item.id));
    await vi.runAllTimersAsync();
    expect(builtIds()).toHaveLength(N);
    expect(shownIds()).toEqual(matches.map((item) => item.id));

    await view.rerender({ ...props, shown: items });
    await vi.runAllTimersAsync();
    expect(shownIds()).toEqual(items.map((item) => item.id));
  });
});
