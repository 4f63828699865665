// shortcuts.ts — the decision table of the unlocked screen's window-wide key handler, kept
// apart from the DOM: given one key-down event and a small view of the screen's state, it
// answers the one action to run and whether the event's default is to be cancelled. Then the
// handler itself, which reads that view off the item browser and runs the action.
import { layers } from "../dialogs/layers.svelte";
import { dialogStack } from "../dialogs/dialog-stack";
import type { MainLayoutState } from "./main-layout.svelte";

/** Where the keyboard focus is, as far as the handler cares. */
export type FocusPlace =
  | "none" // the document itself (no control has the focus)
  | "row" // an item row of the list
  | "text" // an input of any type, a textarea or a select: the user is typing
  | "other"; // any other control (buttons, links, the dashboard's cards, ...)

export interface KeyView {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  defaultPrevented: boolean;
}

export interface ScreenView {
  focus: FocusPlace;
  /** Id of the focused item row, when `focus` is "row". */
  focusedRowId?: string | null;
  /** A dialog, overlay, popover or sheet is open above the browser. */
  layersOpen: boolean;
  /** A dialog is open: it is modal, and the page behind it takes no focus. */
  dialogOpen: boolean;
  isEditing: boolean;
  showAudit: boolean;
  searchQuery: string;
  /** Ids of the rows the list shows, in order. */
  visibleIds: readonly string[];
  selectedId: string | null;
  /** Id of the loaded detail; it trails the selection while a reply is pending. */
  detailId: string | null;
}

export type KeyAction =
  | { kind: "focus-search" }
  | { kind: "new-item" }
  | { kind: "lock" }
  | { kind: "open-settings" }
  | { kind: "open-shortcuts" }
  | { kind: "save-editor" }
  | { kind: "cancel-edit" }
  | { kind: "clear-search" }
  | { kind: "select"; id: string }
  | { kind: "edit" }
  | { kind: "confirm-delete" };

export interface KeyDecision {
  /** Null: the key is spent, and nothing is done. */
  action: KeyAction | null;
  /** Cancel the event's default action. */
  suppress: boolean;
}

export interface ShortcutEntry {
  key: string;
  desc: string;
}

export const shortcutEntries: readonly ShortcutEntry[] = [
  { key: "Ctrl/Cmd + K", desc: "Focus live search bar" },
  { key: "Ctrl/Cmd + N", desc: "Create a new item" },
  { key: "Ctrl/Cmd + L", desc: "Immediately lock vault" },
  { key: "Ctrl/Cmd + ,", desc: "Open Settings" },
  { key: "Ctrl/Cmd + /", desc: "Open this shortcut sheet" },
  { key: "↑ / ↓", desc: "Move selection through item list" },
  { key: "Enter / E", desc: "View or edit selected item" },
  { key: "Ctrl/Cmd + S", desc: "Save while editing item" },
  { key: "Delete", desc: "Delete selected item" },
  { key: "Esc", desc: "Cancel edit, close dialog, or clear search" },
];

const act = (action: KeyAction): KeyDecision => ({ action, suppress: true });
const SPENT: KeyDecision = { action: null, suppress: true };

/** The modifier combinations, compared by key value; Shift and Alt are not looked at. */
const COMMAND_KEYS: Record<string, KeyAction["kind"]> = {
  k: "focus-search",
  K: "focus-search",
  n: "new-item",
  N: "new-item",
  l: "lock",
  L: "lock",
  ",": "open-settings",
  "/": "open-shortcuts",
};

/** Edits only the item whose detail is on screen: a row just selected waits for its reply. */
function editShown(screen: ScreenView): KeyDecision | null {
  if (screen.detailId === null || screen.detailId !== screen.selectedId) return null;
  return act({ kind: "edit" });
}

/** Which action one key-down event asks for; null when the handler leaves it alone. */
export function decideKeyAction(event: KeyView, screen: ScreenView): KeyDecision | null {
  // Someone closer to the focus already acted on this key (a dialog's Esc, the generator).
  // A row's Enter is the exception: the row selects itself and the edit still follows.
  const rowEnter = event.key === "Enter" && screen.focus === "row";
  if (event.defaultPrevented && !rowEnter) return null;

  if (event.ctrlKey || event.metaKey) {
    const kind = COMMAND_KEYS[event.key];
    const save = event.key === "s" || event.key === "S";
    // The search and the editor are on the page: behind a dialog neither takes the key, as
    // under the platform's modal mode, and the key is still spent (the web view does nothing
    // of its own with it either).
    if ((kind === "focus-search" || save) && screen.dialogOpen) return SPENT;
    if (kind) return act({ kind } as KeyAction);
    // The editor's Save button advertises this; the form's own checks still run.
    if (save && screen.isEditing && !screen.showAudit) return act({ kind: "save-editor" });
  }

  if (event.key === "Escape") {
    // An open layer takes its own Esc; one press closes one thing.
    if (screen.layersOpen) return null;
    if (screen.isEditing) return act({ kind: "cancel-edit" });
    if (screen.searchQuery !== "") return act({ kind: "clear-search" });
    return null;
  }

  // The list keys: never behind a layer, never while typing or editing.
  if (screen.layersOpen || screen.focus === "text" || screen.isEditing) return null;
  const ids = screen.visibleIds;
  if (ids.length === 0) return null;
  const n = ids.length;
  const i = screen.selectedId === null ? -1 : ids.indexOf(screen.selectedId);

  switch (event.key) {
    case "ArrowDown":
      return act({ kind: "select", id: ids[Math.min(n - 1, i + 1)] });
    case "ArrowUp":
      return act({ kind: "select", id: ids[Math.max(0, i - 1)] });
    case "Home":
      return act({ kind: "select", id: ids[0] });
    case "End":
      return act({ kind: "select", id: ids[n - 1] });
    case "Enter":
      // Enter on a button presses the button.
      if (screen.focus === "other") return null;
      if (screen.focus === "row" && screen.focusedRowId !== screen.selectedId) return null;
      return editShown(screen);
    case "e":
    case "E":
      return editShown(screen);
    case "Delete":
      return screen.selectedId === null ? null : act({ kind: "confirm-delete" });
    default:
      return null;
  }
}

/** Classifies the focused element for `decideKeyAction`. */
export function focusPlace(active: Element | null): { focus: FocusPlace; rowId: string | null } {
  if (!active || active === document.body || active === document.documentElement) {
    return { focus: "none", rowId: null };
  }
  const tag = active.tagName;
  if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT") return { focus: "text", rowId: null };
  const row = active.closest<HTMLElement>('[role="option"][data-id]');
  if (row) return { focus: "row", rowId: row.dataset.id ?? null };
  return { focus: "other", rowId: null };
}

/** What the window-wide handler acts on: the item browser's state and the root's callbacks. */
export interface KeyTarget {
  layout: MainLayoutState;
  onlock: () => void;
  onopensettings: () => void;
  onopenshortcuts: () => void;
}

/** The item browser's window-wide key-down handler. */
export function handleGlobalKeydown(event: KeyboardEvent, target: KeyTarget): void {
  const { layout } = target;
  const place = focusPlace(document.activeElement);
  const decision = decideKeyAction(event, {
    focus: place.focus,
    focusedRowId: place.rowId,
    layersOpen: layers.any,
    dialogOpen: dialogStack.any,
    isEditing: layout.editor.isEditing,
    showAudit: layout.showAudit,
    searchQuery: layout.searchQuery,
    visibleIds: layout.filteredItems.map((item) => item.id),
    selectedId: layout.selectedId,
    detailId: layout.detail?.id ?? null,
  });
  if (!decision) return;
  if (decision.suppress) event.preventDefault();
  const action = decision.action;
  if (action === null) return;
  switch (action.kind) {
    case "focus-search":
      layout.searchInput?.focus();
      layout.searchInput?.select();
      break;
    case "new-item":
      layout.openNewItem();
      break;
    case "lock":
      target.onlock();
      break;
    case "open-settings":
      target.onopensettings();
      break;
    case "open-shortcuts":
      target.onopenshortcuts();
      break;
    case "save-editor":
      layout.editor.requestSave();
      break;
    case "cancel-edit":
      layout.editor.cancelEdit();
      break;
    case "clear-search":
      layout.clearSearch();
      break;
    case "select":
      void layout.selectItem(action.id);
      revealRow(action.id, place.focus === "row");
      break;
    case "edit":
      // The editor never opens hidden behind the audit view.
      layout.showAudit = false;
      layout.startEdit();
      break;
    case "confirm-delete":
      layout.openDeleteConfirm();
      break;
  }
}

/**
 * Takes the focus along to the newly selected row when a row had it. The list itself scrolls
 * the selected row into view once the selection is drawn: scrolling here, before that, made
 * the engine lay out the whole list one extra time per key.
 */
function revealRow(id: string, moveFocus: boolean): void {
  if (!moveFocus) return;
  const row = document.querySelector<HTMLElement>(`[role="option"][data-id="${CSS.escape(id)}"]`);
  row?.focus({ preventScroll: true });
}
