import { afterEach, describe, expect, it, vi } from "vitest";
import type { ItemDetail, ItemSummary } from "../api/types";
import { setBridge } from "../api/bridge";
import { ScriptedBridge, settle } from "../../test-support/scripted-bridge";
import { compareTitles } from "../../test-support/title-order";
import { MainLayoutState } from "./main-layout.svelte";

// A vault as the back end keeps it: items in the order they were added, listed by title
// (title-key.ts), equal titles in the vault's order.
class Vault {
  items: { id: string; title: string; updated: number }[];

  constructor(titles: string[]) {
    this.items = titles.map((title, n) => ({ id: `id-${n}`, title, updated: 1 }));
  }

  summary(item: { id: string; title: string; updated: number }): ItemSummary {
    return { id: item.id, kind: "password", title: item.title, subtitle: "user@example.org", updated: item.updated };
  }

  list(): ItemSummary[] {
    return this.items
      .map((item, n) => ({ item, n }))
      .sort((a, b) => compareTitles(a.item.title, b.item.title) || a.n - b.n)
      .map(({ item }) => this.summary(item));
  }

  save(args: Record<string, unknown>): ItemSummary {
    const input = args.item as { id: string; title: string };
    const item = this.items.find((entry) => entry.id === input.id)!;
    item.title = input.title;
    item.updated++;
    return this.summary(item);
  }

  remove(args: Record<string, unknown>): null {
    this.items = this.items.filter((item) => item.id !== args.id);
    return null;
  }

  detail(args: Record<string, unknown>): ItemDetail {
    const item = this.items.find((entry) => entry.id === args.id)!;
    return { kind: "password", id: item.id, title: item.title, username: "user@example.org", url: "", has_totp: false, created: 1, updated: item.updated };
  }

  /** A bridge that answers every command at once from this vault. */
  bridge(): ScriptedBridge {
    const bridge = new ScriptedBridge()
      .answer("list_items", () => this.list())
      .answer("get_item", (args) => this.detail(args))
      .answer("save_item", (args) => this.save(args))
      .answer("delete_item", (args) => this.remove(args));
    setBridge(bridge);
    return bridge;
  }
}

const rows = (items: readonly ItemSummary[]) => items.map((item) => [item.id, item.title, item.updated]);
const newLayout = () => new MainLayoutState({ onlock: vi.fn(), onnotify: vi.fn(), onopensettings: vi.fn(), onopenshortcuts: vi.fn() });
/** A layout over a vault of these titles, its list loaded. */
async function opened(titles: string[]): Promise<{ vault: Vault; bridge: ScriptedBridge; state: MainLayoutState }> {
  const vault = new Vault(titles);
  const bridge = vault.bridge();
  const state = newLayout();
  await state.loadItemList();
  return { vault, bridge, state };
}

const idOf = (vault: Vault, title: string) => vault.items.find((item) => item.title === title)!.id;

/** Selects the item titled `from`, opens its form and types `to` as its title, unsaved. */
async function editTitle(state: MainLayoutState, vault: Vault, from: string, to: string): Promise<void> {
  await state.selectItem(idOf(vault, from));
  state.startEdit();
  expect(state.editor.isEditing).toBe(true);
  state.editor.values.title = to;
  state.editor.markDirty();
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
    const { vault, bridge, state } = await opened(TITLES);
    const id = idOf(vault, from);
    await editTitle(state, vault, from, to);
    const before = state.items;
    const lists = bridge.sent("list_items").length;

    await state.editor.submit();

    expect(rows(state.items)).toEqual(rows(vault.list()));
    expect(bridge.sent("list_items").length - lists).toBe(fetched ? 1 : 0);
    // Every other row keeps the summary it was built from.
    expect(state.items.filter((item) => item.id !== id).every((item) => before.includes(item))).toBe(true);
    await vi.waitFor(() => expect(state.detail).toMatchObject({ id, title: to }));
    expect(state.editor.isEditing).toBe(false);
  });
});

// A save of "Bravo" that keeps its row lands while a fetch of the list is on its way: the fetch
// is sent before the save and answers with the vault as it stood then, before or after the
// save's reply. The list must end as the vault holds it, the save and the other change alike.
const CHANGES: { name: string; change: (state: MainLayoutState, vault: Vault) => Promise<void> }[] = [
  {
    // The backup keeps Bravo's id and lacks Delta and Echo; the root reloads the list.
    name: "an import's reload",
    change: async (state, vault) => {
      vault.items = [...vault.items.filter((item) => !["Delta", "Echo"].includes(item.title)), { id: "id-new", title: "Foxtrot", updated: 1 }];
      void state.loadItemList();
    },
  },
  {
    name: "a delete's reload",
    change: async (state, vault) => {
      state.deleteTargetId = idOf(vault, "Delta");
      state.confirmDeleteOpen = true;
      void state.deleteTargetItem();
      await settle();
    },
  },
];

describe("a save that lands while a fetch of the list is on its way", () => {
  const cases = [...CHANGES.map((change) => change.name), "another save's fetch"].flatMap((name) =>
    (["before", "after"] as const).map((order) => [name, order] as const),
  );

  it.each(cases)("%s, its reply %s the save's: the list is the vault's", async (name, order) => {
    const { vault, bridge, state } = await opened(["Alpha", "Bravo", "Charlie", "Delta", "Echo"]);
    const change = CHANGES.find((entry) => entry.name === name);
    if (change === undefined) {
      // A save that moves its row fetches the list; the user goes on to edit Bravo meanwhile.
      await editTitle(state, vault, "Charlie", "Zulu");
      bridge.hold("list_items");
      void state.editor.submit();
      await settle();
      await editTitle(state, vault, "Bravo", "Bravo 2");
    } else {
      await editTitle(state, vault, "Bravo", "Bravo 2");
      bridge.hold("list_items");
      await change.change(state, vault);
    }
    const [fetch] = bridge.pending("list_items");
    expect(fetch).toBeDefined();
    const asFetched = vault.list();
    bridge.hold("save_item");
    const saving = state.editor.submit();
    const [save] = bridge.pending("save_item");
    if (order === "before") {
      fetch.resolve(asFetched);
      await settle();
      save.resolve(vault.save(save.args));
    } else {
      save.resolve(vault.save(save.args));
      await settle();
      fetch.resolve(asFetched);
    }
    await saving;
    await settle();
    // A fetch the save sent itself answers at once.
    bridge.answer("list_items", () => vault.list());
    for (const late of bridge.pending("list_items")) late.resolve(vault.list());
    await settle();

    expect(rows(state.items)).toEqual(rows(vault.list()));
    expect(state.selectedId).toBe(idOf(vault, "Bravo 2"));
    expect(state.editor.isEditing).toBe(false);
  });
});

describe("the editor opens only from a detail as new as its item", () => {
  it.each([
    {
      name: "E right after a save, before its get_item answered",
      act: async (state: MainLayoutState, vault: Vault, bridge: ScriptedBridge) => {
        await editTitle(state, vault, "Bravo", "Bravo 2");
        bridge.hold("get_item");
        await state.editor.submit();
      },
      title: "Bravo 2",
    },
    {
      name: "E after an import that changed the item, before the reload answered",
      act: async (state: MainLayoutState, vault: Vault, bridge: ScriptedBridge) => {
        await state.selectItem(idOf(vault, "Bravo"));
        vault.items.find((item) => item.title === "Bravo")!.title = "Bravo imported";
        bridge.hold("list_items").hold("get_item");
        void state.loadItemList();
      },
      title: "Bravo imported",
    },
  ])("$name: nothing until the new detail is in", async ({ act, title }) => {
    const { vault, bridge, state } = await opened(["Alpha", "Bravo", "Charlie"]);
    await act(state, vault, bridge);
    await settle();

    state.startEdit();
    expect(state.editor.isEditing).toBe(false);

    bridge.answer("list_items", () => vault.list()).answer("get_item", (args) => vault.detail(args));
    for (const call of bridge.pending("list_items")) call.resolve(vault.list());
    await settle();
    for (const call of bridge.pending("get_item")) call.resolve(vault.detail(call.args));
    await settle();
    state.startEdit();
    expect(state.editor.isEditing).toBe(true);
    expect(state.editor.values.title).toBe(title);
  });
});

// A fetch that fails brings nothing newer: the shown detail stays as old as its item's change
// left it, so E opens nothing from it but fetches it again, and opens once that is in.
describe("a detail left behind its item by a failed fetch", () => {
  const failure = { code: "Io", message: "Disk went away." };
  it.each([
    {
      name: "a save whose get_item failed",
      act: async (state: MainLayoutState, vault: Vault, bridge: ScriptedBridge) => {
        await editTitle(state, vault, "Bravo", "Bravo 2");
        bridge.fail("get_item", failure);
        await state.editor.submit();
      },
      title: "Bravo 2",
    },
    {
      name: "an import whose reload failed",
      act: async (state: MainLayoutState, vault: Vault, bridge: ScriptedBridge) => {
        await state.selectItem(idOf(vault, "Bravo"));
        vault.items.find((item) => item.title === "Bravo")!.title = "Bravo imported";
        bridge.fail("list_items", failure).fail("get_item", failure);
        await state.loadItemList();
      },
      title: "Bravo imported",
    },
  ])("$name: E opens nothing and fetches the item again", async ({ act, title }) => {
    const { vault, bridge, state } = await opened(["Alpha", "Bravo", "Charlie"]);
    await act(state, vault, bridge);
    await settle();
    expect((state.detail as { title?: string } | null)?.title).toBe("Bravo");

    // While the fetches fail, E only tries again.
    state.startEdit();
    await settle();
    expect(state.editor.isEditing).toBe(false);

    bridge.answer("get_item", (args) => vault.detail(args)).answer("list_items", () => vault.list());
    const fetches = bridge.sent("get_item").length;
    state.startEdit();
    expect(state.editor.isEditing).toBe(false);
    expect(bridge.sent("get_item").slice(fetches)).toEqual([{ id: idOf(vault, title) }]);
    await settle();
    state.startEdit();
    expect(state.editor.values.title).toBe(title);
    expect(state.editor.isEditing).toBe(true);
  });
});

describe("a reload that meets a form with changes", () => {
  it("keeps the form and the question, and brings the detail up to date for when the form goes", async () => {
    const { vault, state } = await opened(["Alpha", "Bravo", "Charlie"]);
    await editTitle(state, vault, "Bravo", "Bravo 2");
    vault.items.find((item) => item.title === "Bravo")!.title = "Bravo imported";
    await state.loadItemList();
    await settle();
    expect(state.editor.isEditing).toBe(true);
    state.editor.confirmDiscard();
    state.startEdit();
    expect(state.editor.values.title).toBe("Bravo imported");
  });
});

// A save of "Bravo" as "Bravo 2" lands under a move the user made while it was on its way. The
// save keeps the changes, so the move goes ahead as if the form had closed before it: a
// question left open closes with the form, and what the user chose since stands.
describe("a save that lands under the user's move", () => {
  type Case = {
    name: string;
    move: (state: MainLayoutState, vault: Vault) => void;
    /** The heading of the form open afterwards, or null. */
    form: string | null;
    selected: string;
    shown: string;
  };
  const clickCharlie = (state: MainLayoutState, vault: Vault) => void state.selectItem(idOf(vault, "Charlie"));
  const cases: Case[] = [
    { name: "nothing", move: () => {}, form: null, selected: "Bravo 2", shown: "Bravo 2" },
    { name: "Esc: the question", move: (state) => state.editor.cancelEdit(), form: null, selected: "Bravo 2", shown: "Bravo 2" },
    { name: "a click on Charlie: the question", move: clickCharlie, form: null, selected: "Charlie", shown: "Charlie" },
    {
      name: "a New Item card: the question",
      move: (state) => {
        state.openNewItem();
        state.editor.chooseNew({ kind: "contact" });
      },
      form: "New contact",
      selected: "Bravo 2",
      shown: "Bravo 2",
    },
    {
      name: "a click on Charlie, then Keep Editing",
      move: (state, vault) => {
        clickCharlie(state, vault);
        state.editor.keepEditing();
      },
      form: null,
      selected: "Bravo 2",
      shown: "Bravo 2",
    },
    {
      name: "Esc, then Discard",
      move: (state) => {
        state.editor.cancelEdit();
        state.editor.confirmDiscard();
      },
      form: null,
      selected: "Bravo 2",
      shown: "Bravo 2",
    },
    {
      name: "Esc, Discard, then a click on Charlie",
      move: (state, vault) => {
        state.editor.cancelEdit();
        state.editor.confirmDiscard();
        clickCharlie(state, vault);
      },
      form: null,
      selected: "Charlie",
      shown: "Charlie",
    },
    {
      // After "Discard" the clicked row is not selected; the arrow key then moves on to it.
      name: "a click on Charlie, Discard, then the next row",
      move: (state, vault) => {
        clickCharlie(state, vault);
        state.editor.confirmDiscard();
        expect(state.selectedId).toBe(idOf(vault, "Bravo"));
        clickCharlie(state, vault);
      },
      form: null,
      selected: "Charlie",
      shown: "Charlie",
    },
    {
      name: "a New Item card, then Discard",
      move: (state) => {
        state.editor.chooseNew({ kind: "password" });
        state.editor.confirmDiscard();
      },
      form: "New password",
      selected: "Bravo 2",
      shown: "Bravo 2",
    },
  ];

  it.each(cases)("$name", async ({ move, form, selected, shown }) => {
    const { vault, bridge, state } = await opened(["Alpha", "Bravo", "Charlie"]);
    await editTitle(state, vault, "Bravo", "Bravo 2");
    bridge.hold("save_item");
    const saving = state.editor.submit();
    move(state, vault);
    await settle();

    const [save] = bridge.pending("save_item");
    save.resolve(vault.save(save.args));
    await saving;
    await settle();

    const editor = state.editor;
    expect(editor.isEditing ? `${editor.isNew ? "New" : "Edit"} ${editor.values.kind}` : null).toBe(form);
    expect(editor.discardConfirmOpen).toBe(false);
    expect(state.selectedId).toBe(idOf(vault, selected));
    expect((state.detail as { title?: string } | null)?.title).toBe(shown);
    expect(rows(state.items)).toEqual(rows(vault.list()));
  });
});

// A delete's reload lands after the user chose a row, or opened a form, while it was on its way:
// the user's move stands. A form opened before a reload (an import under an edit) is still asked.
describe("a delete's reload that lands under the user's move", () => {
  type Case = {
    name: string;
    move: (state: MainLayoutState, vault: Vault) => Promise<void>;
    form: string | null;
    selected: string;
  };
  const cases: Case[] = [
    { name: "nothing: the first item", move: async () => {}, form: null, selected: "Alpha" },
    {
      name: "a click on Charlie",
      move: async (state, vault) => void (await state.selectItem(idOf(vault, "Charlie"))),
      form: null,
      selected: "Charlie",
    },
    {
      name: "a click on Charlie and E",
      move: async (state, vault) => {
        await state.selectItem(idOf(vault, "Charlie"));
        state.startEdit();
      },
      form: "Edit Charlie",
      selected: "Charlie",
    },
    {
      name: "a click on Charlie, E and typing",
      move: async (state, vault) => {
        await editTitle(state, vault, "Charlie", "Charlie 2");
      },
      form: "Edit Charlie 2",
      selected: "Charlie",
    },
    {
      // The deleted row is still the selection: it moves to the first item behind the form.
      name: "a New Item card",
      move: async (state) => {
        state.openNewItem();
        state.editor.chooseNew({ kind: "password" });
      },
      form: "New password",
      selected: "Alpha",
    },
  ];

  it.each(cases)("$name", async ({ move, form, selected }) => {
    const { vault, bridge, state } = await opened(["Alpha", "Bravo", "Charlie"]);
    await state.selectItem(idOf(vault, "Bravo"));
    bridge.hold("list_items");
    state.openDeleteConfirm();
    const deleting = state.deleteTargetItem();
    await settle();
    expect(bridge.pending("list_items")).toHaveLength(1);
    await move(state, vault);
    await settle();

    bridge.pending("list_items")[0].resolve(vault.list());
    await deleting;
    await settle();

    const editor = state.editor;
    expect(editor.isEditing ? (editor.isNew ? `New ${editor.values.kind}` : `Edit ${editor.values.title}`) : null).toBe(form);
    expect(editor.discardConfirmOpen).toBe(false);
    expect(state.selectedId).toBe(idOf(vault, selected));
    expect((state.detail as { title?: string } | null)?.title).toBe(selected);
    expect(state.items.map((item) => item.title)).toEqual(["Alpha", "Charlie"]);
  });
});
