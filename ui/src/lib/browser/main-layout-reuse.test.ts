import { afterEach, describe, expect, it, vi } from "vitest";
import type { ItemSummary } from "../api/types";
import { setBridge } from "../api/bridge";
import { ScriptedBridge } from "../../test-support/scripted-bridge";
import { MainLayoutState } from "./main-layout.svelte";

const N = 50;
// Each reply is made anew, as the back end's are: equal summaries, never the same objects.
const reply = (saved: number | null) =>
  Array.from({ length: N }, (_, n): ItemSummary => ({
    id: `id-${n}`,
    kind: "password",
    title: n === saved ? `Saved ${n}` : `Login ${n}`,
    subtitle: `user${n}@example.org`,
    updated: n === saved ? 2 : 1,
  }));

afterEach(() => {
  setBridge(null);
  vi.restoreAllMocks();
});

describe("a reloaded list reuses what was built from its unchanged summaries", () => {
  it("keeps each unchanged summary's object and lower-cases only the changed one for the search", async () => {
    let saved: number | null = null;
    setBridge(new ScriptedBridge().answer("list_items", () => reply(saved)).answer("get_item", () => ({})));
    const state = new MainLayoutState({ onlock: vi.fn(), onnotify: vi.fn(), onopensettings: vi.fn(), onopenshortcuts: vi.fn() });
    await state.loadItemList({ reselect: false });
    const first = state.items;
    expect(state.searchIndex.titles).toHaveLength(N);

    saved = 7;
    await state.loadItemList({ reselect: false });
    const lowered = vi.spyOn(String.prototype, "toLowerCase");
    expect(state.searchIndex.titles[7]).toBe("saved 7");
    // The changed summary's title and subtitle, and nothing else.
    expect(lowered).toHaveBeenCalledTimes(2);
    const changed = state.items.flatMap((item, n) => (item === first[n] ? [] : [n]));
    expect(changed).toEqual([7]);
  });
});
