// item-input.ts — what the editor's form holds, and the save_item input built from it.
import type {
  ContactItemInput,
  FieldInput,
  FieldKind,
  ItemDetail,
  ItemInput,
  ItemKind,
  MaskedField,
  PasswordItemInput,
  SecretItemInput,
  Template,
  TemplateKind,
} from "../api/types";
import {
  TEXT_VALUE_KEYS,
  detailText,
  formKey,
  textMembersOf,
  textsFromRows,
  type InputTexts,
  type TextMember,
  type TextName,
  type TextValues,
} from "./item-kinds";

/** The hint of a masked control while editing: a stored value is never sent to the page, and blank keeps it. */
export const KEEP_STORED_HINT = "Leave blank to keep existing";

/** One field of a secret in the editor; template fields also bring placeholder, choices, required. */
export interface FieldDraft {
  key: string;
  label: string;
  kind: FieldKind;
  value: string;
  placeholder?: string;
  choices?: string[];
  required?: boolean;
}

/** Every value of the form; the rows of the other kinds are kept but never sent. */
export interface EditorValues extends TextValues {
  kind: ItemKind;
  template: TemplateKind;
  /** The id of the item whose detail filled the form; null while creating. */
  id: string | null;
  fields: FieldDraft[];
}

export function emptyEditorValues(): EditorValues {
  const texts = textsFromRows<TextValues>(TEXT_VALUE_KEYS.map((key) => [key, ""]));
  return { ...texts, kind: "password", template: "blank", id: null, fields: [] } satisfies EditorValues;
}

/** The text as its member is sent, or undefined when it is left out (what the back end reads as "none"). */
function sentText(member: TextMember, text: string): string | undefined {
  if (member.sent === "always") return text;
  const sent = member.sent === "trimmed" ? text.trim() : text;
  return sent === "" ? undefined : sent;
}

/** The kind's text members as save_item takes them, read from its table. */
function inputTexts<K extends ItemKind>(kind: K, values: EditorValues): InputTexts<K> {
  const sent: [TextName, string][] = [];
  for (const member of textMembersOf(kind)) {
    const text = sentText(member, values[formKey(member)]);
    if (text !== undefined) sent.push([member.name, text]);
  }
  return textsFromRows<InputTexts<K>>(sent);
}

function fieldInput(draft: FieldDraft): FieldInput {
  const field: FieldInput = { key: draft.key, label: draft.label, kind: draft.kind };
  if (draft.value !== "") field.value = draft.value;
  return field;
}

/**
 * The save_item input for the form, its texts from the kind's table. Texts go as typed (the back
 * end trims title and name); only the TOTP input is trimmed here. remove_totp is never sent: the
 * TOTP card removes a setting, the editor only replaces one.
 */
export function buildItemInput(values: EditorValues): ItemInput {
  const id = values.id === null ? {} : { id: values.id };
  switch (values.kind) {
    case "password":
      return { kind: "password", ...id, ...inputTexts("password", values) } satisfies PasswordItemInput;
    case "contact":
      return { kind: "contact", ...id, ...inputTexts("contact", values) } satisfies ContactItemInput;
    case "secret":
      return {
        kind: "secret",
        ...id,
        ...inputTexts("secret", values),
        template: values.template,
        fields: values.fields.map(fieldInput),
      } satisfies SecretItemInput;
  }
}

/** The form's texts filled from a detail; withheld members and absent values start empty. */
export function textsFromDetail(detail: ItemDetail): Partial<TextValues> {
  const texts: Partial<TextValues> = {};
  for (const member of textMembersOf(detail.kind)) {
    texts[formKey(member)] = member.masked ? "" : (detailText(detail, member) ?? "");
  }
  return texts;
}

/** A stored secret's fields as drafts: no placeholder, choices or required mark; hidden values empty. */
export function draftsFromDetail(fields: readonly MaskedField[]): FieldDraft[] {
  return fields.map((field) => ({
    key: field.key,
    label: field.label,
    kind: field.kind,
    value: field.value ?? "",
  }));
}

/** A template's fields as empty drafts, in the template's order; none for an unknown id. */
export function draftsFromTemplate(templates: readonly Template[], id: TemplateKind): FieldDraft[] {
  const template = templates.find((entry) => entry.id === id);
  if (!template) return [];
  return template.fields.map((field) => ({
    key: field.key,
    label: field.label,
    kind: field.kind,
    value: "",
    placeholder: field.placeholder,
    choices: [...field.choices],
    required: field.required,
  }));
}
