// types.ts — the JSON shapes that the back end's commands take and answer, as the page sees them.
import type { DetailTexts, InputTexts } from "../items/item-kinds";
import type { FieldKind, ItemKind } from "../items/kind-names";

export type { FieldKind, ItemKind };

export type ErrorCode =
  | "WrongPasswordOrDamaged"
  | "Locked"
  | "Corrupt"
  | "Unsupported"
  | "Invalid"
  | "Io"
  | "Clipboard"
  | "NoVault"
  | "VaultExists";

export type TemplateKind =
  | "bank-account"
  | "payment-card"
  | "mobile-money"
  | "crypto-wallet"
  | "identity-document"
  | "recovery-codes"
  | "api-credential"
  | "server-database"
  | "wifi-network"
  | "software-licence"
  | "insurance-medical"
  | "private-note"
  | "blank";

export interface VaultStatus {
  exists: boolean;
  unlocked: boolean;
}

export interface ItemSummary {
  id: string;
  kind: ItemKind;
  title: string;
  subtitle: string;
  template?: TemplateKind;
  updated: number;
}

export interface MaskedField {
  key: string;
  label: string;
  kind: FieldKind;
  value?: string;
  has_value: boolean;
}

// The text members of the details and inputs come from the kinds' tables (item-kinds.ts).
export interface PasswordDetail extends DetailTexts<"password"> {
  kind: "password";
  id: string;
  has_totp: boolean;
  totp_issuer?: string;
  totp_account?: string;
  created: number;
  updated: number;
}

export interface ContactDetail extends DetailTexts<"contact"> {
  kind: "contact";
  id: string;
  created: number;
  updated: number;
}

export interface SecretDetail extends DetailTexts<"secret"> {
  kind: "secret";
  id: string;
  template: TemplateKind;
  fields: MaskedField[];
  created: number;
  updated: number;
}

export type ItemDetail = PasswordDetail | ContactDetail | SecretDetail;

export interface FieldInput {
  key: string;
  label: string;
  kind: FieldKind;
  value?: string;
}

export interface PasswordItemInput extends InputTexts<"password"> {
  kind: "password";
  id?: string;
  remove_totp?: boolean;
}

export interface ContactItemInput extends InputTexts<"contact"> {
  kind: "contact";
  id?: string;
}

export interface SecretItemInput extends InputTexts<"secret"> {
  kind: "secret";
  id?: string;
  template: TemplateKind;
  fields: FieldInput[];
}

export type ItemInput = PasswordItemInput | ContactItemInput | SecretItemInput;

export interface TemplateField {
  key: string;
  label: string;
  kind: FieldKind;
  required: boolean;
  choices: string[];
  placeholder: string;
}

export interface Template {
  id: TemplateKind;
  name: string;
  description: string;
  icon: string;
  fields: TemplateField[];
}

export interface CopyReceipt {
  clearsInSeconds: number;
}

export interface GeneratorConfig {
  length: number;
  upper: boolean;
  lower: boolean;
  digits: boolean;
  symbols: boolean;
}

export interface Settings {
  auto_lock_min: number;
  clipboard_clear_s: number;
  last_export: number | null;
}

export interface ExportResult {
  saved: boolean;
}

export type BackupChoice = null | { fileName: string };

export interface ImportResult {
  items: number;
}

export interface TotpCode {
  code: string;
  remaining_seconds: number;
  period: number;
}

export interface TotpUriInfo {
  issuer: string | null;
  account: string | null;
  algorithm: string;
  digits: number;
  period: number;
  valid: boolean;
}

export interface ReusedGroup {
  count: number;
  item_ids: string[];
  item_titles: string[];
}

export interface WeakPassword {
  item_id: string;
  item_title: string;
  score: number;
  reasons: string[];
}

export interface StalePassword {
  item_id: string;
  item_title: string;
  age_days: number;
}

export interface MissingTotp {
  item_id: string;
  item_title: string;
}

export interface AuditReport {
  total_items: number;
  total_passwords: number;
  overall_score: number;
  grade: "Exceptional" | "Good" | "Needs Attention" | "Critical Risk";
  reused_groups: ReusedGroup[];
  weak_passwords: WeakPassword[];
  stale_passwords: StalePassword[];
  missing_totp: MissingTotp[];
}
