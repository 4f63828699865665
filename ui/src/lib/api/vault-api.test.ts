import { afterEach, describe, expect, it } from "vitest";
import { setBridge } from "./bridge";
import { vaultApi } from "./vault-api";
import type { GeneratorConfig, ItemInput, Settings } from "./types";
import { FakeBridge } from "../../test-support/fake-bridge";

afterEach(() => setBridge(null));

const ID = "6f1c2b7e-3a4d-4e5f-8a9b-0c1d2e3f4a5b";
const item: ItemInput = { kind: "contact", name: "Ada" };
const options: GeneratorConfig = { length: 20, upper: true, lower: true, digits: true, symbols: false };
const settings: Settings = { auto_lock_min: 15, clipboard_clear_s: 30, last_export: null };

type Call = (api: typeof vaultApi) => Promise<unknown>;

// method, how it is called, the command, the argument object the back end receives.
const TABLE: [string, Call, string, object][] = [
  ["vaultStatus", (a) => a.vaultStatus(), "vault_status", {}],
  ["createVault", (a) => a.createVault("correct horse battery"), "create_vault", { password: "correct horse battery" }],
  ["unlock", (a) => a.unlock("correct horse battery"), "unlock", { password: "correct horse battery" }],
  ["lock", (a) => a.lock(), "lock", {}],
  ["changePassword", (a) => a.changePassword("old password 1", "new password 2"), "change_password", { current: "old password 1", next: "new password 2" }],
  ["listItems", (a) => a.listItems(), "list_items", {}],
  ["getItem", (a) => a.getItem(ID), "get_item", { id: ID }],
  ["listTemplates", (a) => a.listTemplates(), "list_templates", {}],
  ["revealField", (a) => a.revealField(ID, "password"), "reveal_field", { id: ID, field: "password" }],
  ["saveItem", (a) => a.saveItem(item), "save_item", { item }],
  ["deleteItem", (a) => a.deleteItem(ID), "delete_item", { id: ID }],
  ["copyField", (a) => a.copyField(ID, "username"), "copy_field", { id: ID, field: "username" }],
  ["generatePassword", (a) => a.generatePassword(options), "generate_password", { options }],
  ["getSettings", (a) => a.getSettings(), "get_settings", {}],
  ["setSettings", (a) => a.setSettings(settings), "set_settings", { settings }],
  ["exportBackup", (a) => a.exportBackup(), "export_backup", {}],
  ["chooseBackup", (a) => a.chooseBackup(), "choose_backup", {}],
  ["importBackup", (a) => a.importBackup("backup password"), "import_backup", { password: "backup password" }],
  ["activity", (a) => a.activity(), "activity", {}],
  ["generateTotpCode", (a) => a.generateTotpCode(ID), "generate_totp_code", { id: ID }],
  ["setTotp", (a) => a.setTotp(ID, "JBSWY3DPEHPK3PXP"), "set_totp", { id: ID, uriOrSecret: "JBSWY3DPEHPK3PXP" }],
  ["removeTotp", (a) => a.removeTotp(ID), "remove_totp", { id: ID }],
  ["parseTotpUri", (a) => a.parseTotpUri("otpauth://totp/x?secret=JBSWY3DP"), "parse_totp_uri", { uri: "otpauth://totp/x?secret=JBSWY3DP" }],
  ["auditVault", (a) => a.auditVault(), "audit_vault", {}],
];

describe("vaultApi", () => {
  it("has exactly one method per back-end command", () => {
    expect(Object.keys(vaultApi).sort()).toEqual(TABLE.map(([name]) => name).sort());
    expect(TABLE).toHaveLength(24);
  });

  it.each(TABLE)("%s calls its command with exactly its named arguments", async (_name, call, command, args) => {
    const bridge = new FakeBridge().reply(command, { answered: command });
    setBridge(bridge);
    await expect(call(vaultApi)).resolves.toEqual({ answered: command });
    expect(bridge.calls).toEqual([{ cmd: command, args }]);
  });

  it("rejects with the normalised error of its command", async () => {
    setBridge(new FakeBridge().reject("unlock", { code: "WrongPasswordOrDamaged", message: "Wrong password, or the file is damaged." }));
    await expect(vaultApi.unlock("not the password")).rejects.toEqual({
      code: "WrongPasswordOrDamaged",
      message: "Wrong password, or the file is damaged.",
    });
  });
});
