import { describe, expect, it } from "vitest";
import { decideKeyAction, type KeyView, type ScreenView } from "./shortcuts";

const key = (k: string, mods: Partial<KeyView> = {}): KeyView => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  defaultPrevented: false,
  ...mods,
});

const screen = (over: Partial<ScreenView> = {}): ScreenView => ({
  focus: "none",
  focusedRowId: null,
  layersOpen: false,
  dialogOpen: false,
  isEditing: false,
  showAudit: false,
  searchQuery: "",
  visibleIds: ["a", "b", "c"],
  selectedId: "b",
  detailId: "b",
  ...over,
});

const ctrl = { ctrlKey: true };
const meta = { metaKey: true };

describe("decideKeyAction", () => {
  it.each([
    // The five command keys act everywhere: while typing, editing, behind a dialog.
    ["Ctrl+k", key("k", ctrl), screen(), { kind: "focus-search" }],
    ["Shift+Ctrl+K", key("K", { ...ctrl }), screen({ focus: "text", isEditing: true }), { kind: "focus-search" }],
    ["Cmd+k over the generator or the TOTP overlay", key("k", meta), screen({ layersOpen: true }), { kind: "focus-search" }],
    ["Ctrl+N in the audit view", key("n", ctrl), screen({ showAudit: true }), { kind: "new-item" }],
    ["Cmd+N while editing", key("N", meta), screen({ isEditing: true }), { kind: "new-item" }],
    ["Ctrl+L while editing", key("l", ctrl), screen({ isEditing: true, focus: "text" }), { kind: "lock" }],
    ["Cmd+L behind a dialog", key("L", meta), screen({ layersOpen: true, dialogOpen: true }), { kind: "lock" }],
    ["Ctrl+,", key(",", ctrl), screen(), { kind: "open-settings" }],
    ["Ctrl+/", key("/", ctrl), screen({ focus: "text" }), { kind: "open-shortcuts" }],
    ["Ctrl+S while editing", key("s", ctrl), screen({ isEditing: true, focus: "text" }), { kind: "save-editor" }],
    ["Cmd+S while editing", key("S", meta), screen({ isEditing: true }), { kind: "save-editor" }],
    ["Ctrl+S with the generator open, which is no dialog", key("s", ctrl), screen({ isEditing: true, layersOpen: true }), { kind: "save-editor" }],
    // Esc: cancel the edit first, else clear the search.
    ["Esc while editing", key("Escape"), screen({ isEditing: true, searchQuery: "x" }), { kind: "cancel-edit" }],
    ["Esc in the search", key("Escape"), screen({ focus: "text", searchQuery: "mail" }), { kind: "clear-search" }],
    ["Esc with a blank search", key("Escape"), screen({ searchQuery: " " }), { kind: "clear-search" }],
    // The list keys.
    ["ArrowDown", key("ArrowDown"), screen(), { kind: "select", id: "c" }],
    ["ArrowDown on the last row stays", key("ArrowDown"), screen({ selectedId: "c" }), { kind: "select", id: "c" }],
    ["ArrowDown with no selection", key("ArrowDown"), screen({ selectedId: null }), { kind: "select", id: "a" }],
    ["ArrowDown with the selection hidden", key("ArrowDown"), screen({ selectedId: "z" }), { kind: "select", id: "a" }],
    ["ArrowUp", key("ArrowUp"), screen(), { kind: "select", id: "a" }],
    ["ArrowUp on the first row", key("ArrowUp"), screen({ selectedId: "a" }), { kind: "select", id: "a" }],
    ["ArrowUp with no selection", key("ArrowUp"), screen({ selectedId: null }), { kind: "select", id: "a" }],
    ["Home", key("Home"), screen(), { kind: "select", id: "a" }],
    ["End", key("End"), screen(), { kind: "select", id: "c" }],
    ["ArrowDown with the focus on a button", key("ArrowDown"), screen({ focus: "other" }), { kind: "select", id: "c" }],
    ["ArrowDown in the audit view", key("ArrowDown"), screen({ showAudit: true }), { kind: "select", id: "c" }],
    ["e", key("e"), screen(), { kind: "edit" }],
    ["Ctrl+E acts as E", key("E", ctrl), screen({ focus: "other" }), { kind: "edit" }],
    ["Enter with the focus on nothing", key("Enter"), screen(), { kind: "edit" }],
    ["Enter on the selected row", key("Enter"), screen({ focus: "row", focusedRowId: "b" }), { kind: "edit" }],
    ["Enter on the selected row, which took it to select itself", key("Enter", { defaultPrevented: true }), screen({ focus: "row", focusedRowId: "b" }), { kind: "edit" }],
    ["Delete", key("Delete"), screen(), { kind: "confirm-delete" }],
  ])("%s", (_name, event, view, action) => {
    expect(decideKeyAction(event, view)).toEqual({ action, suppress: true });
  });

  it.each([
    ["Ctrl+K behind a dialog", key("k", ctrl), screen({ layersOpen: true, dialogOpen: true, focus: "text" })],
    ["Cmd+Shift+K behind a dialog", key("K", meta), screen({ layersOpen: true, dialogOpen: true })],
    // The editor under Settings, the shortcuts sheet or one of its own dialogs is not saved.
    ["Ctrl+S behind a dialog over the editor", key("s", ctrl), screen({ layersOpen: true, dialogOpen: true, isEditing: true, focus: "text" })],
    ["Cmd+Shift+S behind a dialog over the editor", key("S", meta), screen({ layersOpen: true, dialogOpen: true, isEditing: true })],
    ["Ctrl+S behind a dialog, no editor open", key("s", ctrl), screen({ layersOpen: true, dialogOpen: true })],
    ["Ctrl+S behind a dialog over the audit view", key("s", ctrl), screen({ layersOpen: true, dialogOpen: true, isEditing: true, showAudit: true })],
  ])("%s is spent: its default is cancelled, and nothing behind the dialog acts", (_name, event, view) => {
    expect(decideKeyAction(event, view)).toEqual({ action: null, suppress: true });
  });

  it.each([
    ["an event someone already took", key("Escape", { defaultPrevented: true }), screen({ isEditing: true })],
    ["Ctrl+K already taken", key("k", { ...ctrl, defaultPrevented: true }), screen()],
    ["Esc while a dialog is open", key("Escape"), screen({ layersOpen: true, isEditing: true })],
    ["Esc with nothing to do", key("Escape"), screen()],
    ["Ctrl+S with the editor closed", key("s", ctrl), screen()],
    ["Ctrl+S with the editor behind the audit view", key("s", ctrl), screen({ isEditing: true, showAudit: true })],
    ["ArrowDown while typing", key("ArrowDown"), screen({ focus: "text" })],
    ["ArrowDown while editing", key("ArrowDown"), screen({ isEditing: true, focus: "other" })],
    ["ArrowDown behind a dialog", key("ArrowDown"), screen({ layersOpen: true })],
    ["Delete behind a dialog", key("Delete"), screen({ layersOpen: true })],
    ["Enter behind a dialog", key("Enter"), screen({ layersOpen: true })],
    ["ArrowDown in an empty list", key("ArrowDown"), screen({ visibleIds: [], selectedId: null })],
    ["e while typing", key("e"), screen({ focus: "text" })],
    ["Enter on a button", key("Enter"), screen({ focus: "other" })],
    ["Enter on a row that is not the selection yet", key("Enter"), screen({ focus: "row", focusedRowId: "c" })],
    ["e with no detail loaded", key("e"), screen({ detailId: null })],
    ["e before the selected item's detail arrived", key("e"), screen({ selectedId: "c", detailId: "b" })],
    ["Enter on a row just selected, its detail pending", key("Enter", { defaultPrevented: true }), screen({ focus: "row", focusedRowId: "c", selectedId: "c" })],
    ["Delete with no selection", key("Delete"), screen({ selectedId: null })],
    ["Backspace", key("Backspace"), screen()],
    ["a plain letter", key("x"), screen()],
    ["Ctrl+other letter", key("j", ctrl), screen()],
  ])("nothing for %s", (_name, event, view) => {
    expect(decideKeyAction(event, view)).toBeNull();
  });
});
