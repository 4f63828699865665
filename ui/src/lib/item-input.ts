// item-input.ts — what the editor's form holds, and the save_item input built from it.
import type {
  FieldInput,
  FieldKind,
  ItemInput,
  ItemKind,
  MaskedField,
  Template,
  TemplateKind,
} from "./api/types";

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
export interface EditorValues {
  kind: ItemKind;
  template: TemplateKind;
  /** The id of the item whose detail filled the form; null while creating. */
  id: string | null;
  title: string;
  username: string;
  password: string;
  url: string;
  totp: string;
  email: string;
  phone: string;
  company: string;
  notes: string;
  fields: FieldDraft[];
}

export function emptyEditorValues(): EditorValues {
  return {
    kind: "password",
    template: "blank",
    id: null,
    title: "",
    username: "",
    password: "",
    url: "",
    totp: "",
    email: "",
    phone: "",
    company: "",
    notes: "",
    fields: [],
  };
}

/** Sets `key` only when the text is not empty: an absent key is what the back end reads as "none". */
function putIfNotEmpty<T extends object>(target: T, key: keyof T & string, value: string): void {
  if (value !== "") (target as Record<string, string>)[key] = value;
}

/**
 * The save_item input for the form. Texts go as typed (the back end trims title and name);
 * only the TOTP input is trimmed here, and sent only when something is left. remove_totp is
 * never sent: the TOTP card removes a setting, the editor only replaces one.
 */
export function buildItemInput(values: EditorValues): ItemInput {
  const id = values.id ?? undefined;
  switch (values.kind) {
    case "password": {
      const item: Extract<ItemInput, { kind: "password" }> = {
        kind: "password",
        title: values.title,
        username: values.username,
      };
      if (id !== undefined) item.id = id;
      putIfNotEmpty(item, "password", values.password);
      putIfNotEmpty(item, "url", values.url);
      putIfNotEmpty(item, "notes", values.notes);
      putIfNotEmpty(item, "totp_uri", values.totp.trim());
      return item;
    }
    case "contact": {
      const item: Extract<ItemInput, { kind: "contact" }> = { kind: "contact", name: values.title };
      if (id !== undefined) item.id = id;
      putIfNotEmpty(item, "email", values.email);
      putIfNotEmpty(item, "phone", values.phone);
      putIfNotEmpty(item, "company", values.company);
      putIfNotEmpty(item, "notes", values.notes);
      return item;
    }
    case "secret": {
      const fields = values.fields.map((draft) => {
        const field: FieldInput = { key: draft.key, label: draft.label, kind: draft.kind };
        putIfNotEmpty(field, "value", draft.value);
        return field;
      });
      const item: Extract<ItemInput, { kind: "secret" }> = {
        kind: "secret",
        title: values.title,
        template: values.template,
        fields,
      };
      if (id !== undefined) item.id = id;
      putIfNotEmpty(item, "notes", values.notes);
      return item;
    }
  }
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
