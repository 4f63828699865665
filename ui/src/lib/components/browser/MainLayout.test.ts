import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import "../../../test-support/dialog-polyfill";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, getDefaultNormalizer, render, screen, within } from "@testing-library/svelte";
import { tick } from "svelte";
import MainLayout from "./MainLayout.svelte";
import { setBridge } from "../../api/bridge";
import type { ItemDetail, ItemSummary } from "../../api/types";
import { ScriptedBridge, settle } from "../../../test-support/scripted-bridge";

const summaries: ItemSummary[] = [
  { id: "a", kind: "password", title: "Bank", subtitle: "alice", updated: 1 },
  { id: "b", kind: "contact", title: "Bob", subtitle: "bob@example.org", updated: 1 },
  { id: "c", kind: "secret", title: "Card", subtitle: "Payment Card", template: "payment-card", updated: 1 },
];

const details: Record<string, ItemDetail> = {
  a: { kind: "password", id: "a", title: "Bank", username: "alice", has_totp: false, created: 1, updated: 1 },
  b: { kind: "contact", id: "b", name: "Bob", email: "bob@example.org", created: 1, updated: 1 },
  c: {
    kind: "secret",
    id: "c",
    title: "Card",
    template: "payment-card",
    fields: [{ key: "card_number", label: "Card Number", kind: "secret", has_value: true }],
    created: 1,
    updated: 1,
  },
};

function bridgeWith(items: ItemSummary[] = summaries): ScriptedBridge {
  return new ScriptedBridge()
    .answer("list_items", () => items)
    .answer("list_templates", [])
    .answer("get_item", (args) => details[args.id as string]);
}

async function show(bridge: ScriptedBridge) {
  setBridge(bridge);
  const hooks = { onlock: vi.fn(), onnotify: vi.fn(), onopensettings: vi.fn(), onopenshortcuts: vi.fn() };
  const view = render(MainLayout, hooks);
  await settle();
  return { ...hooks, view };
}

const rows = () => within(screen.getByRole("listbox", { name: "Vault items" })).queryAllByRole("option");
const heading = () => screen.queryByRole("heading", { level: 2 })?.textContent;
const search = () => screen.getByPlaceholderText("Search vault… (Ctrl+K)") as HTMLInputElement;

afterEach(() => setBridge(null));

describe("MainLayout", () => {
  it("loads the list and the templates at mount and selects the first item", async () => {
    const bridge = bridgeWith();
    await show(bridge);
    expect(bridge.sent("list_items")).toHaveLength(1);
    expect(bridge.sent("list_templates")).toHaveLength(1);
    expect(bridge.sent("get_item")).toEqual([{ id: "a" }]);
    expect(rows().map((row) => row.getAttribute("aria-selected"))).toEqual(["true", "false", "false"]);
    expect(heading()).toBe("Bank");
  });

  it("keeps the filter counts over all items while a search narrows the list", async () => {
    await show(bridgeWith());
    const tabs = () => screen.getAllByRole("tab").map((tab) => tab.textContent?.replace(/\s+/g, " ").trim());
    const before = tabs();
    expect(before).toEqual(["All (3)", "Passwords (1)", "Contacts (1)", "Secrets (1)"]);
    await fireEvent.input(search(), { target: { value: "bob" } });
    expect(rows()).toHaveLength(1);
    expect(tabs()).toEqual(before);
  });

  it.each([
    ["a search with no match", "zzz", "All", 'No items matching "zzz"'],
    ["blanks only, with the filter leaving nothing", "  ", "Contacts", 'No items matching "  "'],
    ["a filter with no items", "", "Contacts", "No contacts saved"],
  ])("shows the list text for %s", async (_name, query, tab, text) => {
    await show(bridgeWith([summaries[0]]));
    await fireEvent.click(screen.getByRole("tab", { name: new RegExp(`^${tab}`) }));
    await fireEvent.input(search(), { target: { value: query } });
    const asIs = getDefaultNormalizer({ trim: false, collapseWhitespace: false });
    expect(screen.getByText(text, { normalizer: asIs })).toHaveClass("list-empty");
  });

  it("shows the empty vault in both the list and the pane", async () => {
    await show(bridgeWith([]));
    expect(screen.getByText("No items in vault")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Your vault is empty" })).toBeInTheDocument();
    expect(screen.getAllByRole("tab").map((tab) => tab.textContent?.replace(/\s+/g, " ").trim())).toEqual([
      "All (0)",
      "Passwords (0)",
      "Contacts (0)",
      "Secrets (0)",
    ]);
  });

  it("keeps the selected item's detail when the search hides its row", async () => {
    await show(bridgeWith());
    await fireEvent.input(search(), { target: { value: "card" } });
    expect(rows()).toHaveLength(1);
    expect(heading()).toBe("Bank");
  });

  it("clears the search with the clear button", async () => {
    await show(bridgeWith());
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
    await fireEvent.input(search(), { target: { value: " " } });
    await fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(search().value).toBe("");
    expect(rows()).toHaveLength(3);
  });

  it("drops a detail reply that a later selection superseded", async () => {
    const bridge = bridgeWith();
    bridge.answer("get_item", undefined as unknown as never);
    const fresh = new ScriptedBridge().answer("list_items", summaries).answer("list_templates", []);
    await show(fresh);
    fresh.pending("get_item")[0].resolve(details.a);
    await settle();
    await fireEvent.click(rows()[1]);
    await fireEvent.click(rows()[2]);
    const [toB, toC] = fresh.pending("get_item");
    toC.resolve(details.c);
    await settle();
    toB.resolve(details.b);
    await settle();
    expect(heading()).toBe("Card");
  });

  it("keeps the former detail and raises the message when a detail fails to load", async () => {
    const bridge = bridgeWith();
    const { onnotify } = await show(bridge);
    bridge.fail("get_item", { code: "Io", message: "" });
    await fireEvent.click(rows()[1]);
    await settle();
    expect(onnotify).toHaveBeenCalledWith("error", "Failed to load item.");
    expect(heading()).toBe("Bank");
    expect(rows()[1]).toHaveAttribute("aria-selected", "true");
  });

  it("copies from the item on screen even when the selection moved away from it", async () => {
    const bridge = bridgeWith().answer("copy_field", { clearsInSeconds: 20 });
    const { onnotify } = await show(bridge);
    bridge.fail("get_item", { code: "Io", message: "Disk went away." });
    await fireEvent.click(rows()[1]);
    await settle();
    await fireEvent.click(screen.getByRole("button", { name: "Copy Username" }));
    await settle();
    expect(bridge.sent("copy_field")).toEqual([{ id: "a", field: "username" }]);
    expect(onnotify).toHaveBeenLastCalledWith("success", "username copied to clipboard.");
  });

  it.each([
    ["the back end's message", { code: "Invalid", message: "Field is empty." }, "Field is empty."],
    ["the fallback", { code: "Clipboard", message: "" }, "Copy failed."],
  ])("raises %s when a copy fails", async (_name, failure, text) => {
    const bridge = bridgeWith().fail("copy_field", failure);
    const { onnotify } = await show(bridge);
    await fireEvent.click(screen.getByRole("button", { name: "Copy Username" }));
    await settle();
    expect(onnotify).toHaveBeenCalledWith("error", text);
    expect(screen.getByRole("button", { name: "Copy Username" })).toHaveTextContent("Copy");
  });

  it("reloads the list after an action on an item that another request deleted", async () => {
    let items = summaries;
    const bridge = bridgeWith()
      .answer("list_items", () => items)
      .fail("copy_field", { code: "Invalid", message: "Item not found." });
    const { onnotify } = await show(bridge);
    items = summaries.slice(1);
    await fireEvent.click(screen.getByRole("button", { name: "Copy Username" }));
    await settle();
    expect(onnotify).toHaveBeenCalledWith("error", "Item not found.");
    expect(rows()).toHaveLength(2);
    expect(heading()).toBe("Bob");
  });

  it("calls onlock when the list finds the vault locked, and ignores other list failures", async () => {
    const locked = await show(new ScriptedBridge().fail("list_items", { code: "Locked", message: "Vault is locked." }));
    expect(locked.onlock).toHaveBeenCalledOnce();
    locked.view.unmount();
    const other = await show(new ScriptedBridge().fail("list_items", { code: "Io", message: "boom" }));
    expect(other.onlock).not.toHaveBeenCalled();
    expect(other.onnotify).not.toHaveBeenCalled();
  });

  it("deletes the item the confirmation was opened for, keeping a selection that is still listed", async () => {
    let items = summaries;
    const bridge = bridgeWith()
      .answer("list_items", () => items)
      .answer("delete_item", (args) => {
        items = items.filter((item) => item.id !== args.id);
        return null;
      });
    const { onnotify } = await show(bridge);
    await fireEvent.click(rows()[1]);
    await settle();
    await fireEvent.click(screen.getByRole("button", { name: "Delete item" }));
    expect(screen.getByText("Are you sure you want to delete this item? This action cannot be undone.")).toBeVisible();
    // The selection moves behind the open confirmation (hidden from assistive technology
    // meanwhile); the delete still targets "b".
    const behind = within(screen.getByRole("listbox", { name: "Vault items", hidden: true })).getAllByRole("option", { hidden: true });
    await fireEvent.click(behind[2]);
    await settle();
    await fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await settle();
    expect(bridge.sent("delete_item")).toEqual([{ id: "b" }]);
    expect(onnotify).toHaveBeenCalledWith("success", "Item deleted.");
    expect(rows().map((row) => row.querySelector(".item-title")?.textContent)).toEqual(["Bank", "Card"]);
    expect(heading()).toBe("Card");
  });

  it("keeps the confirmation open and raises the message when a delete fails", async () => {
    const bridge = bridgeWith().fail("delete_item", { code: "Io", message: "" });
    const { onnotify } = await show(bridge);
    await fireEvent.click(screen.getByRole("button", { name: "Delete item" }));
    await fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await settle();
    expect(onnotify).toHaveBeenCalledWith("error", "Failed to delete item.");
    expect(screen.getByRole("dialog")).toHaveAttribute("open");
  });

  it("shows the no-results pane with its clear button when a detail never loaded", async () => {
    await show(bridgeWith().fail("get_item", { code: "Io", message: "x" }));
    await fireEvent.input(search(), { target: { value: "<b>" } });
    expect(screen.getByRole("heading", { name: 'No results for "<b>"' })).toBeInTheDocument();
    await fireEvent.click(within(screen.getByRole("main")).getByRole("button", { name: "Clear search" }));
    expect(search().value).toBe("");
  });

  it("passes the toolbar's lock, settings and shortcuts to the root and toggles the audit view", async () => {
    const hooks = await show(bridgeWith());
    await fireEvent.click(screen.getByTitle("Lock vault (Ctrl+L)"));
    await fireEvent.click(screen.getByTitle("Settings (Ctrl+,)"));
    await fireEvent.click(screen.getByTitle("Keyboard shortcuts (Ctrl+/)"));
    expect([hooks.onlock, hooks.onopensettings, hooks.onopenshortcuts].map((f) => f.mock.calls.length)).toEqual([1, 1, 1]);
    const audit = screen.getByTitle("Vault Health & Security Audit");
    expect(audit).toHaveTextContent("Security Audit");
    await fireEvent.click(audit);
    expect(audit).toHaveTextContent("Vault Items");
    expect(screen.queryByRole("button", { name: "Delete item" })).toBeNull();
  });

  // Only a refusal that says the item is gone reloads the list; a delete that fails never does.
  it.each([
    ["a copy of an empty field leaves the list", "copy", { code: "Invalid", message: "Field is empty." }, 1],
    ["a copy the clipboard refused leaves the list", "copy", { code: "Clipboard", message: "Clipboard is busy." }, 1],
    ["a copy of an item that is gone reloads it", "copy", { code: "Invalid", message: "Item not found." }, 2],
    ["a reveal of an item that is gone reloads it", "reveal", { code: "Invalid", message: "Item not found." }, 2],
    ["a reveal refused otherwise leaves it", "reveal", { code: "Invalid", message: "Field is not a secret." }, 1],
    ["a delete of an item that is gone leaves it", "delete", { code: "Invalid", message: "Item to delete not found." }, 1],
    ["a delete that failed to write leaves it", "delete", { code: "Io", message: "Disk full." }, 1],
  ])("%s", async (_name, action, failure, lists) => {
    const bridge = bridgeWith()
      .fail("copy_field", failure)
      .fail("reveal_field", failure)
      .fail("delete_item", failure);
    await show(bridge);
    if (action === "copy") await fireEvent.click(screen.getByRole("button", { name: "Copy Username" }));
    if (action === "reveal") await fireEvent.click(screen.getByRole("button", { name: "Reveal value" }));
    if (action === "delete") {
      await fireEvent.click(screen.getByRole("button", { name: "Delete item" }));
      await fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    }
    await settle();
    expect(bridge.sent("list_items")).toHaveLength(lists);
    if (action === "delete") expect(screen.getByRole("dialog", { name: "Delete Item" })).toHaveAttribute("open");
  });

  it("Ctrl+N and a card over Add Custom Field open the new form without that dialog", async () => {
    const blank = { id: "blank", name: "Custom Secret", icon: "shield", description: "d", fields: [] };
    await show(bridgeWith().answer("list_templates", [blank]));
    const dialogNamed = (name: string) => document.querySelector<HTMLDialogElement>(`dialog[aria-label="${name}"]`);
    await fireEvent.click(screen.getByTitle("New item (Ctrl+N)"));
    await fireEvent.click(screen.getByRole("button", { name: /^Custom Secret/ }));
    await fireEvent.click(screen.getByRole("button", { name: "Add Custom Field" }));
    expect(dialogNamed("Add Custom Field")?.open).toBe(true);

    await fireEvent.keyDown(document.getElementById("custom-field-label") as HTMLElement, { key: "n", ctrlKey: true });
    expect(dialogNamed("New Item")?.open).toBe(true);
    await fireEvent.click(screen.getByRole("button", { name: /^Password/ }));
    await settle();
    expect(heading()).toBe("New password");
    expect(dialogNamed("New Item")?.open).toBe(false);
    expect(dialogNamed("Add Custom Field")?.open).toBe(false);
  });

  // Save pending, then New Item, a card, and "Discard" on the question it raised: the reply
  // must neither close the new form nor question it.
  it.each([
    ["a clean new form stays open", false],
    ["a new form with changes is not questioned", true],
  ])("a save that answers after the form was opened anew: %s", async (_name, typeInNewForm) => {
    const bridge = bridgeWith();
    await show(bridge);
    await fireEvent.click(within(screen.getByRole("main")).getByRole("button", { name: /^Edit/ }));
    const title = () => document.getElementById("form-title") as HTMLInputElement;
    await fireEvent.input(title(), { target: { value: "Bank renamed" } });
    await fireEvent.submit(title().form as HTMLFormElement);
    expect(bridge.pending("save_item")).toHaveLength(1);

    await fireEvent.click(screen.getByTitle("New item (Ctrl+N)"));
    await fireEvent.click(screen.getByRole("button", { name: /^Password/ }));
    const question = () => document.querySelector<HTMLDialogElement>('dialog[aria-label="Discard Changes?"]');
    expect(question()?.open).toBe(true);
    await fireEvent.click(within(question() as HTMLElement).getByRole("button", { name: "Discard" }));
    await settle(); // the closed question's own close event lands, as it would long before a reply
    expect(heading()).toBe("New password");
    if (typeInNewForm) await fireEvent.input(title(), { target: { value: "Half typed" } });

    const detailLoads = bridge.sent("get_item").length;
    bridge.pending("save_item")[0].resolve({ ...summaries[0], title: "Bank renamed" });
    // The reply's whole chain: the save, the list's reload, and what that reload then does.
    await settle();
    await settle();
    // The renamed row keeps its place: the list shows the reply's summary without a fetch.
    expect(bridge.sent("list_items")).toHaveLength(1);
    expect(within(screen.getByRole("listbox", { name: "Vault items" })).getByRole("option", { name: /^Bank renamed/ })).toBeTruthy();
    // The selection stays; only its detail, which the save made old, is fetched again, so that
    // the pane shows, and E opens, the saved values once the new form goes.
    expect(bridge.sent("get_item").slice(detailLoads)).toEqual([{ id: summaries[0].id }]);
    expect(heading()).toBe("New password");
    expect(title().value).toBe(typeInNewForm ? "Half typed" : "");
    expect(question()?.open).toBe(false);
  });
});

// Keys on a list whose build is still in steps, the first after a frame: the clock stands still
// until a test moves it, so the build has not reached the last row when the keys come.
describe("MainLayout over a list still being built", () => {
  const N = 1500;
  const many: ItemSummary[] = Array.from({ length: N }, (_, n) => ({
    id: `login-${n}`,
    kind: "password",
    title: `Login ${String(n).padStart(5, "0")}`,
    subtitle: "",
    updated: 1,
  }));
  const detailOf = (id: string): ItemDetail => {
    const item = many.find((entry) => entry.id === id) as ItemSummary;
    return { kind: "password", id, title: item.title, username: "u", has_totp: false, created: 1, updated: 1 };
  };
  const last = many[N - 1];

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** The replies' promise chains and Svelte's updates, without moving the clock. */
  async function answered() {
    for (let i = 0; i < 20; i++) await Promise.resolve();
    await tick();
  }

  async function showMany(bridge = new ScriptedBridge()) {
    bridge
      .answer("list_items", () => many)
      .answer("list_templates", [])
      .answer("get_item", (args) => detailOf(args.id as string));
    setBridge(bridge);
    render(MainLayout, { onlock: vi.fn(), onnotify: vi.fn(), onopensettings: vi.fn(), onopenshortcuts: vi.fn() });
    await answered();
    expect(rows().length).toBeLessThan(N);
    expect(heading()).toBe(many[0].title);
    return bridge;
  }
  const key = async (name: string) => {
    await fireEvent.keyDown(document.activeElement ?? document.body, { key: name });
    await answered();
  };
  const rowOf = (id: string) => document.querySelector<HTMLElement>(`[role="option"][data-id="${id}"]`);

  it("End during the build brings in the last row at once, and E and Delete act on its item", async () => {
    const bridge = await showMany();
    rows()[0].focus();
    await key("End");
    // Its screen is built ahead of the steps, which have not reached it.
    expect(rowOf(last.id)).toHaveAttribute("aria-selected", "true");
    expect(rows().length).toBeLessThan(N);
    expect(bridge.sent("get_item").at(-1)).toEqual({ id: last.id });
    expect(heading()).toBe(last.title);

    await key("e");
    expect((document.getElementById("form-title") as HTMLInputElement | null)?.value).toBe(last.title);
    await key("Escape");
    expect(document.getElementById("form-title")).toBeNull();

    bridge.answer("delete_item", null);
    await key("Delete");
    const dialog = screen.getByRole("dialog", { name: "Delete Item" });
    expect(dialog).toHaveAttribute("open");
    await fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await answered();
    expect(bridge.sent("delete_item")).toEqual([{ id: last.id }]);
  });

  it("the keyboard focus follows the selection to the row the key brought in", async () => {
    await showMany();
    rows()[0].focus();
    // The key's own handler finds no row to focus yet: the list hands the focus on once it is built.
    await key("End");
    const row = rowOf(last.id);
    expect(row).toHaveAttribute("aria-selected", "true");
    expect(document.activeElement).toBe(row);
    expect(row).toHaveAttribute("tabindex", "0");
  });
});
