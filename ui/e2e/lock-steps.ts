// lock-steps.ts — the lock screen's controls by role and label, and the steps several tests take.
import type { Page } from "@playwright/test";
import { HostProcess } from "./host-process";
import { DEFAULT_PASSWORD } from "./fixtures";

export const ACK_TEXT = "I understand that if I lose my master password, my data cannot be recovered by anyone.";

export function lockScreen(page: Page) {
  return {
    createPassword: page.getByLabel("Master password (min 12 chars)"),
    confirmPassword: page.getByLabel("Confirm master password"),
    acknowledge: page.getByRole("checkbox", { name: ACK_TEXT }),
    createButton: page.getByRole("button", { name: "Create Vault" }),
    restoreButton: page.getByRole("button", { name: "Restore from .tarvok-backup" }),
    unlockPassword: page.getByLabel("Master password", { exact: true }),
    unlockButton: page.locator(".lock-form button[type=submit]"),
    banner: page.locator(".lock-form .error-banner"),
    successTitle: page.getByRole("heading", { name: "Vault Created Successfully" }),
    enterVault: page.getByRole("button", { name: "Enter Vault" }),
    exportBackup: page.getByRole("button", { name: "Export a backup" }),
    restoreDialog: page.getByRole("dialog", { name: "Restore from Backup" }),
    restorePassword: page.getByLabel("Backup Master Password *"),
    restoreSubmit: page.getByRole("button", { name: "Restore Vault" }),
    restoreCancel: page.getByRole("dialog", { name: "Restore from Backup" }).getByRole("button", { name: "Cancel" }),
    restoreBanner: page.locator(".restore-dialog-form .error-banner"),
    lockButton: page.getByRole("button", { name: "Lock", exact: true }),
    toast: page.locator(".toast"),
    // The root's status region hangs on the body, where no dialog hides it.
    status: page.locator("body > .sr-only[role=status]"),
  };
}

/** Fills the create form and submits it with the button. */
export async function createThroughForm(page: Page, password = DEFAULT_PASSWORD): Promise<void> {
  const lock = lockScreen(page);
  await lock.createPassword.fill(password);
  await lock.confirmPassword.fill(password);
  await lock.acknowledge.check();
  await lock.createButton.click();
  await lock.successTitle.waitFor();
}

/** A backup package of a vault with these logins, made by a host of its own; answers its path. */
export async function makeBackup(folder: string, password: string, titles: string[]): Promise<string> {
  const maker = new HostProcess();
  try {
    await maker.call("create_vault", { password });
    await maker.call("host.seed", {
      items: titles.map((title) => ({ kind: "password", title, username: "user", password: "pw-" + title })),
    });
    const file = `${folder}/backup.tarvok-backup`;
    await maker.call("host.dialog", { save: file });
    const result = await maker.call<{ saved: boolean }>("export_backup");
    if (!result.saved) throw new Error("the backup was not written");
    return file;
  } finally {
    await maker.stop();
  }
}
