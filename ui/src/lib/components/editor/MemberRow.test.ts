import { cleanup, fireEvent, render } from "@testing-library/svelte";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ItemDetail, ItemKind } from "../../api/types";
import { KEEP_STORED_HINT, buildItemInput } from "../../items/item-input";
import { CONTACT_MEMBERS, formKey, textMembersOf, type TextMember } from "../../items/item-kinds";
import { ITEM_KIND_NAMES } from "../../items/kind-names";
import { EditorState } from "../../editor/editor.svelte";
import ItemEditor from "./ItemEditor.svelte";
import MemberRow from "./MemberRow.svelte";

const ID = "3f1c2a9e-6b1d-4c6e-9a55-0d4f1b2c3d4e";

const STORED: Record<ItemKind, ItemDetail> = {
  password: { kind: "password", id: ID, title: "Mail", username: "me", has_totp: false, created: 1, updated: 1 },
  contact: { kind: "contact", id: ID, name: "Ada", email: "ada@example.org", created: 1, updated: 1 },
  secret: { kind: "secret", id: ID, title: "S", template: "blank", fields: [], created: 1, updated: 1 },
};

function editorOn(detail: ItemDetail): EditorState {
  const editor = new EditorState({ takeSaved: vi.fn(async () => {}), rowsChosen: () => 0, notify: vi.fn() });
  editor.startEdit(detail, detail.id);
  return editor;
}

function controlOf(container: HTMLElement, member: TextMember): HTMLInputElement {
  const control = container.querySelector<HTMLInputElement>(`#form-${formKey(member)}`);
  if (!control) throw new Error(`no control for ${member.name}`);
  return control;
}

afterEach(cleanup);

const maskedMembers = ITEM_KIND_NAMES.flatMap((kind) =>
  textMembersOf(kind)
    .filter((member) => member.masked)
    .map((member) => ({ kind, member })),
);

describe("withheld members in the editor", () => {
  it("the tables hold at least one", () => {
    expect(maskedMembers.length).toBeGreaterThan(0);
  });

  it.each(maskedMembers)("$kind $member.name: opened empty and masked, left out of the save while blank", ({ kind, member }) => {
    const editor = editorOn(STORED[kind]);
    const { container } = render(ItemEditor, { editor });
    const control = controlOf(container, member);
    expect(control.type).toBe("password");
    expect(control.value).toBe("");
    expect(member.name in buildItemInput(editor.values)).toBe(false);
  });

  // A row the tables do not have: any masked member, not only the login's own row, is drawn masked.
  it("draws a masked member as a password input with the show toggle and the keep hint", async () => {
    const company = CONTACT_MEMBERS.find((member) => member.name === "company")!;
    const member = { ...company, masked: true } as unknown as TextMember;
    const editor = editorOn(STORED.contact);
    editor.values.company = "typed";
    const { container, getByRole } = render(MemberRow, { editor, member });
    const control = controlOf(container, member);
    expect(control.type).toBe("password");
    expect(control.placeholder).toBe(KEEP_STORED_HINT);
    expect(control.required).toBe(false);
    await fireEvent.click(getByRole("button", { name: "Show password" }));
    expect(control.type).toBe("text");
    expect(control.value).toBe("typed");
  });
});
