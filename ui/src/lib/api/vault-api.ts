// vault-api.ts — one method per back-end command; the only way the interface calls one.
import { invokeCommand } from "./invoke";
import type {
  AuditReport,
  BackupChoice,
  CopyReceipt,
  ExportResult,
  GeneratorConfig,
  ImportResult,
  ItemDetail,
  ItemInput,
  ItemSummary,
  Settings,
  Template,
  TotpCode,
  TotpUriInfo,
  VaultStatus,
} from "./types";

export const vaultApi = {
  vaultStatus: () => invokeCommand<VaultStatus>("vault_status"),
  createVault: (password: string) => invokeCommand<null>("create_vault", { password }),
  unlock: (password: string) => invokeCommand<null>("unlock", { password }),
  lock: () => invokeCommand<null>("lock"),
  changePassword: (current: string, next: string) =>
    invokeCommand<null>("change_password", { current, next }),
  listItems: () => invokeCommand<ItemSummary[]>("list_items"),
  getItem: (id: string) => invokeCommand<ItemDetail>("get_item", { id }),
  listTemplates: () => invokeCommand<Template[]>("list_templates"),
  revealField: (id: string, field: string) => invokeCommand<string>("reveal_field", { id, field }),
  saveItem: (item: ItemInput) => invokeCommand<ItemSummary>("save_item", { item }),
  deleteItem: (id: string) => invokeCommand<null>("delete_item", { id }),
  copyField: (id: string, field: string) => invokeCommand<CopyReceipt>("copy_field", { id, field }),
  generatePassword: (options: GeneratorConfig) =>
    invokeCommand<string>("generate_password", { options }),
  getSettings: () => invokeCommand<Settings>("get_settings"),
  setSettings: (settings: Settings) => invokeCommand<null>("set_settings", { settings }),
  exportBackup: () => invokeCommand<ExportResult>("export_backup"),
  chooseBackup: () => invokeCommand<BackupChoice>("choose_backup"),
  importBackup: (password: string) => invokeCommand<ImportResult>("import_backup", { password }),
  activity: () => invokeCommand<null>("activity"),
  generateTotpCode: (id: string) => invokeCommand<TotpCode>("generate_totp_code", { id }),
  setTotp: (id: string, uriOrSecret: string) =>
    invokeCommand<ItemDetail>("set_totp", { id, uriOrSecret }),
  removeTotp: (id: string) => invokeCommand<ItemDetail>("remove_totp", { id }),
  parseTotpUri: (uri: string) => invokeCommand<TotpUriInfo>("parse_totp_uri", { uri }),
  auditVault: () => invokeCommand<AuditReport>("audit_vault"),
} as const;

export type VaultApi = typeof vaultApi;
