// editor.svelte.ts — the item editor's state: the form's values, the New Item and Add Custom
// Field dialogs, the discard question and saving. One instance per MainLayout; it goes with
// the layout on lock, and every unsaved value with it.
import { vaultApi } from "../api/vault-api";
import type { FieldKind, ItemDetail, ItemKind, ItemSummary, Template, TemplateKind } from "../api/types";
import { failureText } from "../failure-text";
import { releaseFocusWithin } from "../dialogs/focus-release";
import { fieldKeyFromLabel, isFieldKeyTaken } from "../items/field-key";
import {
  buildItemInput,
  draftsFromDetail,
  draftsFromTemplate,
  emptyEditorValues,
  textsFromDetail,
  type EditorValues,
} from "../items/item-input";
import { MAX_SECRET_FIELDS } from "../limits";

export const SAVE_FALLBACK_MESSAGE = "Failed to save item.";
export const DUPLICATE_KEY_MESSAGE = "A field with this key already exists.";

/** What the editor needs of the layout around it. */
export interface EditorHost {
  /** Shows a save's reply in the list and moves the selection to `select` (null: it stays). */
  takeSaved(saved: ItemSummary, select: string | null): Promise<void>;
  /** How many rows the user has chosen so far; a save compares it across its flight. */
  rowsChosen(): number;
  notify(type: "success" | "error", text: string): void;
}

/** A New Item card: a standard kind, or a secret made from a template. */
export type NewItemChoice = { kind: "password" } | { kind: "contact" } | { kind: "secret"; template: TemplateKind };

/**
 * What the user did while a save was on its way, as the save finds it when it lands:
 * - "none": nothing, or "Keep Editing" on a question: the form is as the save left it;
 * - "cancel", "row", "card": the question is open, raised by Cancel or Esc, a row, a New Item card;
 * - "closed": the form went ("Discard", or a clean close) and no row was chosen since;
 * - "closed-row": the form went and the user chose a row since;
 * - "reopened": another form was opened (a card, E, "Discard" on a card's question).
 */
export type MoveUnderSave = "none" | "cancel" | "row" | "card" | "closed" | "closed-row" | "reopened";

export interface SaveLanding {
  /** "close": the saved form closes, an open question with it; "card": the card's form opens; "leave": as it is. */
  form: "close" | "card" | "leave";
  /** "saved": the saved item; "row": the row that raised the question; "stay": the selection stays. */
  select: "saved" | "row" | "stay";
}

/**
 * What a landing save does with the move the user made meanwhile. The changes are kept, so the
 * move goes ahead as if the form had closed before it: a question left open closes with its
 * form, and a row or form the user chose since stands.
 */
export const SAVE_LANDING: Readonly<Record<MoveUnderSave, SaveLanding>> = {
  none: { form: "close", select: "saved" },
  cancel: { form: "close", select: "saved" },
  row: { form: "close", select: "row" },
  card: { form: "card", select: "stay" },
  closed: { form: "leave", select: "saved" },
  "closed-row": { form: "leave", select: "stay" },
  reopened: { form: "leave", select: "stay" },
};

export class EditorState {
  isEditing = $state(false);
  isNew = $state(false);
  values = $state<EditorValues>(emptyEditorValues());
  isDirty = $state(false);
  isSaving = $state(false);
  saveError = $state<string | null>(null);
  generatorOpen = $state(false);
  discardConfirmOpen = $state(false);

  /** The reply of list_templates, loaded by the layout once per unlock. */
  templates = $state.raw<Template[]>([]);
  newItemDialogOpen = $state(false);
  customFieldDialogOpen = $state(false);
  customFieldLabel = $state("");
  customFieldKind = $state<FieldKind>("text");
  customFieldError = $state<string | null>(null);

  /** The open form, for Ctrl/Cmd+S; set by the editor component while it is shown. */
  form: HTMLFormElement | null = null;

  /** A card chosen while the form held changes; started once "Discard" is answered. */
  private pendingChoice: NewItemChoice | null = null;
  /** A row the user moved to while the form held changes: a save that lands shows it. */
  private pendingRow: string | null = null;
  /** Counts openings of the form, so a save or a reload that ends after a new opening leaves it alone. */
  private opening = 0;

  /** Add Custom Field hides once the secret holds as many fields as the back end takes. */
  readonly canAddField = $derived(this.values.kind === "secret" && this.values.fields.length < MAX_SECRET_FIELDS);
  readonly canSave = $derived(!this.isSaving && this.values.title.trim() !== "");

  private readonly host: EditorHost;

  constructor(host: EditorHost) {
    this.host = host;
  }

  /** How many times a form has been opened. */
  get openings(): number {
    return this.opening;
  }

  /**
   * Fills the form from a loaded detail. When the selection has moved past the shown detail
   * (its reply still pending, or failed), it refuses, so the form never mixes two items.
   */
  startEdit(detail: ItemDetail | null | undefined, selectedId?: string | null): void {
    if (!detail) return;
    if (selectedId != null && selectedId !== detail.id) return;
    const values = { ...this.freshValues(detail.kind), ...textsFromDetail(detail), id: detail.id };
    if (detail.kind === "secret") {
      values.template = detail.template;
      values.fields = draftsFromDetail(detail.fields);
    }
    this.open(values, false);
  }

  /** A New Item card: asks first when the form holds unsaved changes. */
  chooseNew(choice: NewItemChoice): void {
    this.newItemDialogOpen = false;
    if (this.isEditing && this.isDirty) {
      // The latest move is the one the question stands for (Ctrl+N reaches past it).
      this.pendingRow = null;
      this.pendingChoice = choice;
      this.discardConfirmOpen = true;
      return;
    }
    this.startNew(choice);
  }

  private startNew(choice: NewItemChoice): void {
    this.newItemDialogOpen = false;
    const values = this.freshValues(choice.kind);
    if (choice.kind === "secret") {
      values.template = choice.template;
      values.fields = draftsFromTemplate(this.templates, choice.template);
    }
    this.open(values, true);
  }

  /** Every opening starts from empty values, so the form keeps no reference to an earlier form's secrets. */
  private freshValues(kind: ItemKind): EditorValues {
    return { ...emptyEditorValues(), kind };
  }

  /**
   * Every opening, new or edit, starts without the dialogs of the form it replaces: a field
   * added or a password generated there would land in the new form. A discard question still
   * open is moot: its form is gone.
   */
  private open(values: EditorValues, isNew: boolean): void {
    this.opening++;
    this.values = values;
    this.isNew = isNew;
    this.isEditing = true;
    this.isDirty = false;
    this.saveError = null;
    this.closeDialogs();
  }

  // The form's dialogs and the discard question belong to one form: a new one, or none, has
  // nothing for them to act on.
  private closeDialogs(): void {
    this.customFieldDialogOpen = false;
    this.customFieldError = null;
    this.generatorOpen = false;
    this.discardConfirmOpen = false;
    this.pendingChoice = null;
    this.pendingRow = null;
  }

  /**
   * Closes the form and drops its references to the typed secrets (password, TOTP key, secret
   * field values). Script strings cannot be overwritten: the texts stay in memory until the
   * engine collects them.
   */
  private close(): void {
    // Let go of a focused field before the form leaves the page (focus-release.ts).
    releaseFocusWithin(this.form);
    this.isEditing = false;
    this.isNew = false;
    this.isDirty = false;
    this.values = { ...emptyEditorValues(), kind: this.values.kind };
    this.closeDialogs();
  }

  markDirty(): void {
    this.isDirty = true;
  }

  /**
   * For the layout's selectItem of `id`: true when the form holds changes, in which case the
   * question is raised and the selection must stay.
   */
  guardLeave(id: string): boolean {
    if (this.isEditing && this.isDirty) {
      this.pendingChoice = null;
      this.pendingRow = id;
      this.discardConfirmOpen = true;
      return true;
    }
    return false;
  }

  /** The layout's selectItem moved on from a clean form. */
  closeClean(): void {
    if (this.isEditing && !this.isDirty) this.close();
  }

  cancelEdit(): void {
    if (!this.isEditing) return;
    if (this.isDirty) {
      this.pendingChoice = null;
      this.pendingRow = null;
      this.discardConfirmOpen = true;
    } else {
      this.close();
    }
  }

  keepEditing(): void {
    this.pendingChoice = null;
    this.pendingRow = null;
    this.discardConfirmOpen = false;
  }

  confirmDiscard(): void {
    const choice = this.pendingChoice;
    this.pendingChoice = null;
    this.pendingRow = null;
    this.discardConfirmOpen = false;
    if (this.isEditing) this.close();
    if (choice) this.startNew(choice);
  }

  async submit(): Promise<void> {
    if (!this.canSave) return;
    this.saveError = null;
    this.isSaving = true;
    const opening = this.opening;
    const chosen = this.host.rowsChosen();
    let saved: ItemSummary;
    try {
      saved = await vaultApi.saveItem(buildItemInput(this.values));
    } catch (failure) {
      if (opening === this.opening) this.saveError = failureText(failure, SAVE_FALLBACK_MESSAGE);
      return;
    } finally {
      // The save is done once it answers: a form opened while the list takes it in saves at once.
      this.isSaving = false;
    }
    const landing = SAVE_LANDING[this.moveUnderSave(opening, chosen)];
    const row = this.pendingRow;
    const card = this.pendingChoice;
    if (landing.form === "close") this.close();
    else if (landing.form === "card" && card !== null) this.startNew(card);
    const select = landing.select === "saved" ? saved.id : landing.select === "row" ? row : null;
    await this.host.takeSaved(saved, select);
    this.host.notify("success", "Item saved.");
  }

  /** The user's move since the save of the form of `opening` was sent, with `chosen` rows chosen then. */
  private moveUnderSave(opening: number, chosen: number): MoveUnderSave {
    if (opening !== this.opening) return "reopened";
    if (!this.isEditing) return this.host.rowsChosen() === chosen ? "closed" : "closed-row";
    if (!this.discardConfirmOpen) return "none";
    if (this.pendingRow !== null) return "row";
    if (this.pendingChoice !== null) return "card";
    return "cancel";
  }

  /**
   * Ctrl/Cmd+S: submits the shown form as its Save button does, through requestSubmit() so that
   * the form's own checks run. Nothing while a dialog of the editor is over it or Save is off.
   */
  requestSave(): void {
    if (!this.form || !this.isEditing || !this.canSave) return;
    if (this.discardConfirmOpen || this.customFieldDialogOpen || this.newItemDialogOpen) return;
    this.form.requestSubmit();
  }

  useGeneratedPassword(password: string): void {
    this.values.password = password;
    this.isDirty = true;
    this.generatorOpen = false;
  }

  openCustomFieldDialog(): void {
    if (!this.isEditing || this.values.kind !== "secret") return;
    this.customFieldError = null;
    this.customFieldDialogOpen = true;
  }

  closeCustomFieldDialog(): void {
    this.customFieldDialogOpen = false;
    this.customFieldError = null;
  }

  /** Refuses a key that the secret already has (or "notes"): a second one would lose its value. */
  addCustomField(): void {
    const label = this.customFieldLabel.trim();
    if (label === "") return;
    const key = fieldKeyFromLabel(label);
    if (isFieldKeyTaken(key, this.values.fields)) {
      this.customFieldError = DUPLICATE_KEY_MESSAGE;
      return;
    }
    if (this.values.fields.length >= MAX_SECRET_FIELDS) return;
    this.values.fields.push({ key, label, kind: this.customFieldKind, value: "" });
    this.isDirty = true;
    this.customFieldLabel = "";
    this.customFieldError = null;
    this.customFieldDialogOpen = false;
  }

  removeField(position: number): void {
    if (position < 0 || position >= this.values.fields.length) return;
    this.values.fields.splice(position, 1);
    this.isDirty = true;
  }
}
