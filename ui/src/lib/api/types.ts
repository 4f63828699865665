// types.ts — the JSON shapes that the back end's commands take and answer, as the page sees them.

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

export type ItemKind = "password" | "contact" | "secret";
export type FieldKind = "text" | "secret" | "long-text" | "long-secret" | "date" | "choice";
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

export interface PasswordDetail {
  kind: "password";
  id: string;
  title: string;
  username: string;
  url?: string;
  notes?: string;
  has_totp: boolean;
  totp_issuer?: string;
  totp_account?: string;
  created: number;
  updated: number;
}

export interface ContactDetail {
  kind: "contact";
  id: string;
  name: string;
  email?: string;
  phone?: string;
  company?: string;
  notes?: string;
  created: number;
  updated: number;
}

export interface SecretDetail {
  kind: "secret";
  id: string;
  title: string;
  template: TemplateKind;
  fields: MaskedField[];
  notes?: string;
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

export type ItemInput =
  | {
      kind: "password";
      id?: string;
      title: string;
      username: string;
      password?: string;
      url?: string;
      notes?: string;
      totp_uri?: string;
      remove_totp?: boolean;
    }
  | {
      kind: "contact";
      id?: string;
      name: string;
      email?: string;
      phone?: string;
      company?: string;
      notes?: string;
    }
  | {
      kind: "secret";
      id?: string;
      title: string;
      template: TemplateKind;
      fields: FieldInput[];
      notes?: string;
    };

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
