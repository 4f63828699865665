import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setBridge } from "../api/bridge";
import type { ItemDetail, Template } from "../api/types";
import { FakeBridge } from "../../test-support/fake-bridge";
import { MAX_SECRET_FIELDS as MAX_FIELDS } from "../limits";
import { DUPLICATE_KEY_MESSAGE, EditorState } from "./editor.svelte";

const ID = "3f1c2a9e-6b1d-4c6e-9a55-0d4f1b2c3d4e";

const login: ItemDetail = {
  kind: "password",
  id: ID,
  title: "Mail",
  username: "me",
  url: "https://mail.example",
  has_totp: true,
  created: 1,
  updated: 1,
};

const secret: ItemDetail = {
  kind: "secret",
  id: ID,
  title: "Bank",
  template: "bank-account",
  fields: [
    { key: "bank_name", label: "Bank Name", kind: "text", value: "B", has_value: true },
    { key: "account_number", label: "Account Number", kind: "secret", has_value: true },
  ],
  created: 1,
  updated: 1,
};

const templates: Template[] = [
  {
    id: "wifi-network",
    name: "Wi-Fi Network",
    icon: "wifi",
    description: "d",
    fields: [{ key: "ssid", label: "Network Name (SSID)", kind: "text", required: true, choices: [], placeholder: "Wi-Fi name" }],
  },
];

let bridge: FakeBridge;
let host: { takeSaved: ReturnType<typeof vi.fn>; rowsChosen: () => number; notify: ReturnType<typeof vi.fn> };
// The rows the user has chosen in the layout, as the host counts them.
let rowsChosen = 0;
let editor: EditorState;

beforeEach(() => {
  bridge = new FakeBridge();
  setBridge(bridge);
  rowsChosen = 0;
  host = { takeSaved: vi.fn(async () => {}), rowsChosen: () => rowsChosen, notify: vi.fn() };
  editor = new EditorState(host);
});

afterEach(() => setBridge(null));

describe("startEdit", () => {
  it("fills from the detail, with the password and TOTP inputs empty", () => {
    editor.startEdit(login, ID);
    expect(editor.isEditing).toBe(true);
    expect(editor.isNew).toBe(false);
    expect(editor.values).toMatchObject({ kind: "password", id: ID, title: "Mail", username: "me", url: "https://mail.example", password: "", totp: "", notes: "" });
    expect(editor.isDirty).toBe(false);
  });

  it("refuses a detail that is not the current selection", () => {
    editor.startEdit(login, "another-id");
    expect(editor.isEditing).toBe(false);
  });

  it("gives a stored secret's hidden values as empty drafts", () => {
    editor.startEdit(secret, ID);
    expect(editor.values.fields.map((field) => [field.key, field.value, field.required])).toStrictEqual([
      ["bank_name", "B", undefined],
      ["account_number", "", undefined],
    ]);
  });
});

describe("the discard question", () => {
  it.each([
    ["cancel of a dirty form asks", (e: EditorState) => e.cancelEdit(), true, true],
    ["leaving a dirty form asks", (e: EditorState) => expect(e.guardLeave("another-id")).toBe(true), true, true],
    ["a New Item card on a dirty form asks", (e: EditorState) => e.chooseNew({ kind: "contact" }), true, true],
  ] as const)("%s", (_name, act, asks, stillEditing) => {
    editor.startEdit(login, ID);
    editor.markDirty();
    act(editor);
    expect(editor.discardConfirmOpen).toBe(asks);
    expect(editor.isEditing).toBe(stillEditing);
    expect(editor.values.kind).toBe("password");
  });

  it("a clean form closes on cancel without asking", () => {
    editor.startEdit(login, ID);
    editor.cancelEdit();
    expect(editor.discardConfirmOpen).toBe(false);
    expect(editor.isEditing).toBe(false);
  });

  it("Discard after a card starts that card's new item", () => {
    editor.templates = templates;
    editor.startEdit(login, ID);
    editor.values.password = "typed secret";
    editor.markDirty();
    editor.chooseNew({ kind: "secret", template: "wifi-network" });
    editor.confirmDiscard();
    expect(editor.isEditing).toBe(true);
    expect(editor.isNew).toBe(true);
    expect(editor.values.kind).toBe("secret");
    expect(editor.values.fields.map((field) => field.key)).toStrictEqual(["ssid"]);
    expect(editor.values.password).toBe("");
  });

  it("Keep Editing keeps the form and forgets the card", () => {
    editor.startEdit(login, ID);
    editor.values.title = "Changed";
    editor.markDirty();
    editor.chooseNew({ kind: "contact" });
    editor.keepEditing();
    expect(editor.values).toMatchObject({ kind: "password", title: "Changed" });
    editor.confirmDiscard();
    expect(editor.isEditing).toBe(false);
  });

  it("closing wipes the typed secrets", () => {
    editor.chooseNew({ kind: "password" });
    editor.values.password = "hunter2";
    editor.values.totp = "JBSWY3DPEHPK3PXP";
    editor.markDirty();
    editor.cancelEdit();
    editor.confirmDiscard();
    expect(editor.values.password).toBe("");
    expect(editor.values.totp).toBe("");
  });
});

// The form that an opening replaces takes its own dialogs with it: a field added or a password
// generated there would otherwise land in the new form.
describe("every opening of the form closes the dialogs of the form it replaces", () => {
  const openings = [
    ["a New Item card", (e: EditorState) => e.chooseNew({ kind: "password" })],
    ["a template card", (e: EditorState) => e.chooseNew({ kind: "secret", template: "wifi-network" })],
    ["a card, then Discard on the question it raised", (e: EditorState) => {
      e.markDirty();
      e.chooseNew({ kind: "contact" });
      expect(e.discardConfirmOpen).toBe(true);
      e.confirmDiscard();
    }],
    ["editing a stored item", (e: EditorState) => e.startEdit(login, ID)],
    ["editing again after a clean close", (e: EditorState) => {
      e.cancelEdit();
      e.startEdit(secret, ID);
    }],
  ] as const;
  const dialogs = [
    ["Add Custom Field over a new Custom Secret", (e: EditorState) => {
      e.chooseNew({ kind: "secret", template: "blank" });
      e.openCustomFieldDialog();
      return () => e.customFieldDialogOpen;
    }],
    ["the generator over a login", (e: EditorState) => {
      e.startEdit(login, ID);
      e.generatorOpen = true;
      return () => e.generatorOpen;
    }],
  ] as const;
  const table = dialogs.flatMap(([dialog, open]) => openings.map(([opening, act]) => [dialog, opening, open, act] as const));

  it.each(table)("%s, then %s", (_dialog, _opening, open, act) => {
    editor.templates = templates;
    const isOpen = open(editor);
    expect(isOpen()).toBe(true);
    act(editor);
    expect(editor.isEditing).toBe(true);
    expect(isOpen()).toBe(false);
    expect(editor.discardConfirmOpen).toBe(false);
  });

  it("Keep Editing gives back the form with its dialog as it was", () => {
    editor.chooseNew({ kind: "secret", template: "blank" });
    editor.openCustomFieldDialog();
    editor.customFieldLabel = "Member ID";
    editor.markDirty();
    editor.chooseNew({ kind: "password" });
    editor.keepEditing();
    expect(editor.values.kind).toBe("secret");
    expect(editor.customFieldDialogOpen).toBe(true);
    expect(editor.customFieldLabel).toBe("Member ID");
  });

  it("a question left over a form that its save closed meanwhile goes with the next opening", async () => {
    let answer: (summary: unknown) => void = () => {};
    bridge.reply("save_item", new Promise((resolve) => (answer = resolve)));
    editor.startEdit(login, ID);
    editor.markDirty();
    const saving = editor.submit();
    editor.cancelEdit();
    expect(editor.discardConfirmOpen).toBe(true);
    answer({ id: ID, kind: "password", title: "Mail", subtitle: "me", updated: 2 });
    await saving;
    expect(editor.isEditing).toBe(false);
    editor.chooseNew({ kind: "password" });
    // Left open, its "Discard" would close the new, clean form.
    expect(editor.discardConfirmOpen).toBe(false);
    expect(editor.isEditing).toBe(true);
  });
});

// What a save that lands does with the move the user made while it was on its way: the form
// afterwards, and the row it asks the layout to select (null: the selection stays).
describe("a save that lands under the user's move", () => {
  const saved = { id: ID, kind: "password" as const, title: "Mail", subtitle: "me", updated: 2 };
  it.each<[string, (e: EditorState) => void, string | null, string | null]>([
    ["nothing", () => {}, null, ID],
    ["Cancel: the question", (e) => e.cancelEdit(), null, ID],
    ["a row: the question", (e) => e.guardLeave("row-id"), null, "row-id"],
    ["a card: the question", (e) => e.chooseNew({ kind: "contact" }), "New contact", null],
    ["a row, then a card: the question", (e) => (e.guardLeave("row-id"), e.chooseNew({ kind: "contact" })), "New contact", null],
    ["a row, then Keep Editing", (e) => (e.guardLeave("row-id"), e.keepEditing()), null, ID],
    ["Cancel, then Discard", (e) => (e.cancelEdit(), e.confirmDiscard()), null, ID],
    ["Cancel, Discard, then a row chosen", (e) => (e.cancelEdit(), e.confirmDiscard(), rowsChosen++), null, null],
    ["a row, Discard, then a row chosen", (e) => (e.guardLeave("row-id"), e.confirmDiscard(), rowsChosen++), null, null],
    ["a card, then Discard", (e) => (e.chooseNew({ kind: "secret", template: "wifi-network" }), e.confirmDiscard()), "New secret", null],
  ])("%s", async (_name, move, form, select) => {
    editor.templates = templates;
    let answer: (summary: unknown) => void = () => {};
    bridge.reply("save_item", new Promise((resolve) => (answer = resolve)));
    editor.startEdit(login, ID);
    editor.markDirty();
    const saving = editor.submit();
    move(editor);
    answer(saved);
    await saving;
    expect(editor.isEditing ? `${editor.isNew ? "New" : "Edit"} ${editor.values.kind}` : null).toBe(form);
    expect(editor.discardConfirmOpen).toBe(false);
    expect(host.takeSaved).toHaveBeenCalledExactlyOnceWith(saved, select);
    expect(host.notify).toHaveBeenCalledWith("success", "Item saved.");
  });
});

describe("addCustomField", () => {
  beforeEach(() => {
    editor.startEdit(secret, ID);
  });

  it("appends the field with its key and makes the form dirty", () => {
    editor.customFieldKind = "secret";
    editor.customFieldLabel = "  Member ID ";
    editor.openCustomFieldDialog();
    editor.addCustomField();
    expect(editor.values.fields.at(-1)).toStrictEqual({ key: "member_id", label: "Member ID", kind: "secret", value: "" });
    expect(editor.isDirty).toBe(true);
    expect(editor.customFieldDialogOpen).toBe(false);
    expect(editor.customFieldLabel).toBe("");
    expect(editor.customFieldKind).toBe("secret");
  });

  it.each(["Bank-Name", "bank name", "Notes", "NOTES"])("refuses %j, whose key is taken", (label) => {
    editor.openCustomFieldDialog();
    editor.customFieldLabel = label;
    editor.addCustomField();
    expect(editor.customFieldError).toBe(DUPLICATE_KEY_MESSAGE);
    expect(editor.values.fields).toHaveLength(2);
    expect(editor.customFieldDialogOpen).toBe(true);
    expect(editor.customFieldLabel).toBe(label);
    expect(editor.isDirty).toBe(false);
  });

  it("does nothing for a blank label", () => {
    editor.customFieldLabel = "   ";
    editor.addCustomField();
    expect(editor.values.fields).toHaveLength(2);
  });

  it("stops offering fields at the limit and offers them again after a removal", () => {
    for (let i = editor.values.fields.length; i < MAX_FIELDS; i++) {
      editor.customFieldLabel = `Extra ${i}`;
      editor.addCustomField();
    }
    expect(editor.values.fields).toHaveLength(MAX_FIELDS);
    expect(editor.canAddField).toBe(false);
    editor.removeField(0);
    expect(editor.canAddField).toBe(true);
    expect(editor.values.fields[0].key).toBe("account_number");
  });
});

describe("submit", () => {
  it("closes, reloads, selects the saved item and announces it", async () => {
    bridge.reply("save_item", { id: "new-id", kind: "contact", title: "Ada", subtitle: "", updated: 1 });
    editor.chooseNew({ kind: "contact" });
    editor.values.title = "Ada";
    editor.markDirty();
    await editor.submit();
    expect(bridge.calls).toStrictEqual([{ cmd: "save_item", args: { item: { kind: "contact", name: "Ada" } } }]);
    expect(editor.isEditing).toBe(false);
    expect(host.takeSaved).toHaveBeenCalledExactlyOnceWith({ id: "new-id", kind: "contact", title: "Ada", subtitle: "", updated: 1 }, "new-id");
    expect(host.notify).toHaveBeenCalledWith("success", "Item saved.");
    expect(editor.isSaving).toBe(false);
  });

  it.each([
    [{ code: "Invalid", message: "Title exceeds maximum length of 200 characters." }, "Title exceeds maximum length of 200 characters."],
    [{ code: "Io", message: "" }, "Failed to save item."],
    [undefined, "An unexpected error occurred."],
  ])("a refusal %j shows %j and keeps the form", async (failure, banner) => {
    bridge.reject("save_item", failure);
    editor.chooseNew({ kind: "password" });
    editor.values.title = "T";
    editor.values.password = "p";
    editor.markDirty();
    await editor.submit();
    expect(editor.saveError).toBe(banner);
    expect(editor.isEditing).toBe(true);
    expect(editor.isDirty).toBe(true);
    expect(editor.values.password).toBe("p");
    expect(host.notify).not.toHaveBeenCalled();
  });

  it("sends nothing for a title of blanks", async () => {
    editor.chooseNew({ kind: "contact" });
    editor.values.title = "   ";
    await editor.submit();
    expect(bridge.calls).toStrictEqual([]);
  });

  it("updates the item the form was filled from", async () => {
    bridge.reply("save_item", { id: ID, kind: "password", title: "Mail", subtitle: "me", updated: 2 });
    editor.startEdit(login, ID);
    await editor.submit();
    expect(bridge.calls[0].args).toStrictEqual({ item: { kind: "password", id: ID, title: "Mail", username: "me", url: "https://mail.example" } });
  });
});
