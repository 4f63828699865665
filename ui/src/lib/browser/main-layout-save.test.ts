import { afterEach, describe, expect, it, vi } from "vitest";
import type { ItemDetail, ItemSummary } from "../api/types";
import { setBridge } from "../api/bridge";
import { ScriptedBridge } from "../../test-support/scripted-bridge";
import { MainLayoutState } from "./main-layout.svelte";

// A vault as the back end keeps it: items in the order they were added, listed by title with
// ASCII letters lower-cased, compared byte by byte, equal titles in the vault's order.
class Vault {
  items: { id: string; title: string; updated: number }[];

  constructor(titles: string[]) {
    this.items = titles.map((title, n) => ({ id: `id-${n}`, title, updated: 1 }));
  }

  summary(item: { id: string; title: string; updated: number }): ItemSummary {
    return { id: item.id, kind: "password", title: item.title, subtitle: "user@example.org", updated: item.updated };
  }

  list(): ItemSummary[] {
    const key = (title: string) => title.replace(/[A-Z]/g, (c) => c.toLowerCase());
    const bytes = (title: string) => [...new TextEncoder().encode(key(title))];
    const order = (a: string, b: string) => {
      const [x, y] = [bytes(a), bytes(b)];
      for (let i = 0; i < Math.min(x.length, y.length); i++) if (x[i] !== y[i]) return x[i] - y[i];
      return x.length - y.length;
    };
    return this.items
      .map((item, n) => ({ item, n }))
      .sort((a, b) => order(a.item.title, b.item.title) || a.n - b.n)
      .map(({ item }) => this.summary(item));
  }

  save(args: Record<string, unknown>): ItemSummary {
    const input = args.item as { id: string; title: string };
    const item = this.items.find((entry) => entry.id === input.id)!;
    item.title = input.title;
    item.updated++;
    return this.summary(item);
  }

  detail(args: Record<string, unknown>): ItemDetail {
    const item = this.items.find((entry) => entry.id === args.id)!;
    return { kind: "password", id: item.id, title: item.title, username: "user@example.org", url: "", has_totp: false, created: 1, updated: item.updated };
  }
}

const TITLES = ["Atlas 1", "Bank", "bank", "Harbor 2", "Mail", "Mühle", "Nord", "Quartz"];

afterEach(() => setBridge(null));

describe("a save over the list", () => {
  it.each<[string, string, string, boolean]>([
    ["a word added at the end, the row stays", "Harbor 2", "Harbor 2 renamed 0", false],
    ["a case change, the row stays", "Harbor 2", "HARBOR 2", false],
    ["the first row, staying first", "Atlas 1", "Atlas 10", false],
    ["the last row, staying last", "Quartz", "QUARTZ 2", false],
    ["a title that sorts elsewhere", "Harbor 2", "Zebra", true],
    ["a title that ties with the row above", "Harbor 2", "BANK", true],
    ["a row next to a title with letters beyond ASCII", "Nord", "Nord 2", true],
    ["a title with letters beyond ASCII", "Mail", "Mél", true],
  ])("%s: the list is the back end's, fetched again only when the row may move", async (_case, from, to, fetched) => {
    const vault = new Vault(TITLES);
    const bridge = new ScriptedBridge()
      .answer("list_items", () => vault.list())
      .answer("get_item", (args) => vault.detail(args))
      .answer("save_item", (args) => vault.save(args));
    setBridge(bridge);
    const state = new MainLayoutState({ onlock: vi.fn(), onnotify: vi.fn(), onopensettings: vi.fn(), onopenshortcuts: vi.fn() });
    await state.loadItemList();
    const id = vault.items.find((item) => item.title === from)!.id;
    await state.selectItem(id);
    state.startEdit();
    state.editor.values.title = to;
    state.editor.markDirty();
    const before = state.items;
    const lists = bridge.sent("list_items").length;

    await state.editor.submit();

    expect(state.items.map((item) => [item.id, item.title, item.updated])).toEqual(vault.list().map((item) => [item.id, item.title, item.updated]));
    expect(bridge.sent("list_items").length - lists).toBe(fetched ? 1 : 0);
    // Every other row keeps the summary it was built from.
    expect(state.items.filter((item) => item.id !== id).every((item) => before.includes(item))).toBe(true);
    await vi.waitFor(() => expect(state.detail).toMatchObject({ id, title: to }));
    expect(state.editor.isEditing).toBe(false);
  });
});
