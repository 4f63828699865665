// item-kinds.ts — the item kinds as the page sees them: one table per kind, a row per member, in
// the editor's order. The editor's values, the save_item input, the filling of the form, the
// editor's rows and the detail pane's rows are all read from these tables, and so are the text
// members of the input and detail types (api/types.ts); a new text member is one row here.
import { FIELD_KIND_NAMES, ITEM_KIND_NAMES, type FieldKind, type ItemKind } from "./kind-names";
import {
  CONTACT_TEXT_MAX_CHARS,
  FIELD_VALUE_MAX_CHARS,
  LONG_FIELD_VALUE_MAX_CHARS,
  NOTES_MAX_CHARS,
  PASSWORD_MAX_CHARS,
  TITLE_MAX_CHARS,
  URL_MAX_CHARS,
  USERNAME_MAX_CHARS,
} from "../limits";

/**
 * What every text row must be: how the form takes the member, how save_item gets it and how the
 * detail pane shows it. Code reads the rows as `TextMember`, their exact types.
 */
export interface TextMemberRow {
  /** The member's key in save_item's input and in get_item's detail. */
  readonly name: string;
  /** The form value it is typed into, when that is not `name` (a contact's name is the form's title). */
  readonly formKey?: string;
  /** The editor's label. */
  readonly label: string;
  /** The editor's control: an input of this type or a text area; "password" is the login's own row. */
  readonly input: "text" | "email" | "tel" | "textarea" | "password";
  /**
   * Withheld from the detail: shown masked there, revealed on demand. Never filled into the form
   * and masked in it (a single-line password input); sent only when typed, and the back end keeps
   * the stored value of a withheld member that an edit leaves out.
   */
  readonly masked: boolean;
  /** The detail pane's row shows a copy button. */
  readonly copyButton: boolean;
  /** The back end's maximum length, which the control's maxlength repeats; none: no cap in the page. */
  readonly limit?: number;
  /** "always": sent even when empty; "filled": only when not empty; "trimmed": trimmed, and only when not blank. */
  readonly sent: "always" | "filled" | "trimmed";
  /** The detail pane's row: its label and how it shows the value. None: no row there. */
  readonly shown?: { readonly label: string; readonly as?: "url" | "notes" };
  /** The item's name: the form's first row, required; the detail's heading. */
  readonly title?: true;
  readonly mono?: true;
  readonly placeholder?: string;
  /** The browser's typing aids: "off" stops spell checking and autocomplete, "secret" also capitals and correction. */
  readonly assist?: "off" | "secret";
  /** Only in save_item's input: no detail holds it. */
  readonly inputOnly?: true;
  /** The detail pane shows the login's TOTP card right after this row. */
  readonly totpCardAfter?: true;
}

/** A secret's list of custom fields: its rows come from the fields themselves. */
export interface FieldsMember {
  readonly name: "fields";
  readonly input: "fields";
}

type MemberRow = TextMemberRow | FieldsMember;

const TITLE = {
  name: "title",
  label: "Title",
  input: "text",
  masked: false,
  copyButton: false,
  limit: TITLE_MAX_CHARS,
  sent: "always",
  title: true,
} as const satisfies TextMemberRow;

const NOTES = {
  name: "notes",
  label: "Notes",
  input: "textarea",
  masked: false,
  copyButton: false,
  limit: NOTES_MAX_CHARS,
  sent: "filled",
  shown: { label: "Notes", as: "notes" },
} as const satisfies TextMemberRow;

export const LOGIN_MEMBERS = [
  TITLE,
  {
    name: "username",
    label: "Username",
    input: "text",
    masked: false,
    copyButton: true,
    limit: USERNAME_MAX_CHARS,
    sent: "always",
    shown: { label: "Username" },
    assist: "off",
  },
  {
    name: "password",
    label: "Password",
    input: "password",
    masked: true,
    copyButton: true,
    limit: PASSWORD_MAX_CHARS,
    sent: "filled",
    shown: { label: "Password" },
    totpCardAfter: true,
  },
  {
    name: "url",
    label: "Website URL",
    input: "text",
    masked: false,
    copyButton: true,
    limit: URL_MAX_CHARS,
    sent: "filled",
    shown: { label: "Website", as: "url" },
    mono: true,
    placeholder: "https://example.com",
    assist: "off",
  },
  {
    name: "totp_uri",
    formKey: "totp",
    label: "2FA Key / URI (Optional)",
    input: "text",
    masked: false,
    copyButton: false,
    sent: "trimmed",
    inputOnly: true,
    mono: true,
    placeholder: "otpauth://totp/... or Base32 secret",
    assist: "secret",
  },
  NOTES,
] as const satisfies readonly MemberRow[];

const contactText = <Name extends string, Input extends "email" | "tel" | "text">(name: Name, label: string, input: Input) =>
  ({
    name,
    label,
    input,
    masked: false,
    copyButton: true,
    limit: CONTACT_TEXT_MAX_CHARS,
    sent: "filled",
    shown: { label },
  }) as const;

export const CONTACT_MEMBERS = [
  {
    name: "name",
    formKey: "title",
    label: "Full Name",
    input: "text",
    masked: false,
    copyButton: true,
    limit: TITLE_MAX_CHARS,
    sent: "always",
    shown: { label: "Name" },
    title: true,
  },
  { ...contactText("email", "Email", "email"), mono: true },
  { ...contactText("phone", "Phone", "tel"), mono: true },
  contactText("company", "Company", "text"),
  NOTES,
] as const satisfies readonly MemberRow[];

export const SECRET_MEMBERS = [
  TITLE,
  { name: "fields", input: "fields" },
  NOTES,
] as const satisfies readonly MemberRow[];

export const ITEM_KINDS = {
  password: LOGIN_MEMBERS,
  contact: CONTACT_MEMBERS,
  secret: SECRET_MEMBERS,
} as const satisfies { readonly [K in ItemKind]: readonly MemberRow[] };

/** A custom field's kind: its control in the editor, whether its value is withheld, its length limit. */
export interface FieldKindRow {
  readonly control: "text" | "secret" | "textarea" | "date" | "select";
  readonly masked: boolean;
  /** The back end's limit; the page caps no field value. */
  readonly limit: number;
  /** The Add Custom Field dialog's entry; none: not offered there (only templates bring choices). */
  readonly menu?: string;
}

export const FIELD_KINDS: { readonly [K in FieldKind]: FieldKindRow } = {
  text: { control: "text", masked: false, limit: FIELD_VALUE_MAX_CHARS, menu: "Single-line Text" },
  secret: { control: "secret", masked: true, limit: FIELD_VALUE_MAX_CHARS, menu: "Secret (Masked)" },
  "long-text": { control: "textarea", masked: false, limit: LONG_FIELD_VALUE_MAX_CHARS, menu: "Multi-line Text" },
  "long-secret": { control: "textarea", masked: true, limit: LONG_FIELD_VALUE_MAX_CHARS, menu: "Multi-line Secret" },
  date: { control: "date", masked: false, limit: FIELD_VALUE_MAX_CHARS, menu: "Date" },
  choice: { control: "select", masked: false, limit: FIELD_VALUE_MAX_CHARS },
};

/** The kinds the Add Custom Field dialog offers, in its order, with their entries. */
export const OFFERED_FIELD_KINDS: readonly { kind: FieldKind; label: string }[] = FIELD_KIND_NAMES.flatMap((kind) => {
  const { menu } = FIELD_KINDS[kind];
  return menu === undefined ? [] : [{ kind, label: menu }];
});

// ---- Types read from the tables -------------------------------------------------------------------

type Rows<K extends ItemKind> = (typeof ITEM_KINDS)[K][number];
type TextRows<K extends ItemKind> = Extract<Rows<K>, TextMemberRow>;
type FormKeyOf<M> = M extends { formKey: infer V extends string } ? V : M extends { name: infer N extends string } ? N : never;
/**
 * A row as its exact type, with the optional parts of a row that it leaves out (but a form key,
 * which tells the rows apart) and its detail row's parts read as any row's.
 */
type Exact<R> = R extends TextMemberRow
  ? Omit<R, "shown"> & Pick<TextMemberRow, "shown"> & Omit<TextMemberRow, keyof R | "formKey">
  : never;

/** A text member of any kind, as its row in the table is. */
export type TextMember = Exact<TextRows<ItemKind>>;
export type Member = TextMember | FieldsMember;

/** The form's text values of every kind, under their form keys. */
export type TextValueKey = FormKeyOf<TextRows<ItemKind>>;
export type TextValues = { [Key in TextValueKey]: string };
/** Every text member's name in save_item's input or get_item's detail. */
export type TextName = TextRows<ItemKind>["name"];

type Always<M> = M extends { sent: "always" } ? M : never;
type Sometimes<M> = M extends { sent: "always" } ? never : M;
type Texts<M> = { [R in Always<M> as R extends { name: infer N extends string } ? N : never]: string } & {
  [R in Sometimes<M> as R extends { name: infer N extends string } ? N : never]?: string;
};

/** The text members of a kind's save_item input. */
export type InputTexts<K extends ItemKind> = Texts<TextRows<K>>;
/** The text members of a kind's detail: all but the withheld and the input's own. */
export type DetailTexts<K extends ItemKind> = Texts<Exclude<Extract<TextRows<K>, { masked: false }>, { inputOnly: true }>>;
/** Any detail, as far as its texts go. */
export type AnyTexts = { readonly [Name in TextName]?: string };

/**
 * Texts keyed by the tables' names or form keys, typed as a type read from the same tables. The
 * one cast of the tables: a walk over a kind's rows gives exactly that type's members, but the
 * type checker cannot follow a row's name through the walk.
 */
export function textsFromRows<T extends Partial<Record<TextName | TextValueKey, string>>>(
  entries: readonly (readonly [TextName | TextValueKey, string])[],
): T {
  return Object.fromEntries(entries) as T;
}

// ---- Reading the tables -----------------------------------------------------------------------------

export function membersOf(kind: ItemKind): readonly Member[] {
  return ITEM_KINDS[kind];
}

export function isTextMember(member: Member): member is TextMember {
  return member.input !== "fields";
}

export function textMembersOf(kind: ItemKind): readonly TextMember[] {
  return membersOf(kind).filter(isTextMember);
}

/** The form value a member is typed into; also the name in its control's id ("form-title"). */
export function formKey(member: TextMember): TextValueKey {
  return "formKey" in member ? member.formKey : member.name;
}

/** Every form key of every kind, once each. */
export const TEXT_VALUE_KEYS: readonly TextValueKey[] = [
  ...new Set(ITEM_KIND_NAMES.flatMap((kind) => textMembersOf(kind).map(formKey))),
];

/** A member's key among its kind's rows: its form key, so a row the kinds share keeps its control. */
export function memberKey(member: Member): string {
  return isTextMember(member) ? formKey(member) : member.name;
}

export function titleMember(kind: ItemKind): TextMember {
  return textMembersOf(kind).find((member) => member.title === true)!;
}

/** A member's value in a detail; none when the detail has none (or withholds it). */
export function detailText(detail: AnyTexts, member: TextMember): string | undefined {
  return detail[member.name];
}
