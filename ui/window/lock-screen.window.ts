// The lock screen in the real window with the real back end: create, lock, a wrong and a right
// password, a restore through the native file dialog, and the screen's pictures in both themes
// and both sizes.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { makeBackup } from "../e2e/lock-steps";
import { answerFileDialog, test, expect, Keys, waitUntil, type WindowApp } from "./driver";

const PASSWORD = "Window test passphrase 1";

/** Waits for a form's error banner to read `text`: WebDriver reads no text from a banner still
 *  fading in, so one read as it appears may find it empty. */
async function bannerReads(win: WindowApp, css: string, text: string): Promise<void> {
  await waitUntil(async () => (await (await win.waitFor(css)).text()) === text, { message: `${css} reading "${text}"` });
}
const ACK = "I understand that if I lose my master password, my data cannot be recovered by anyone.";

test("create a vault, lock it, unlock it", async ({ win }) => {
  await win.field("Master password (min 12 chars)");
  await win.shot("lock-create");

  await win.fill("Master password (min 12 chars)", PASSWORD);
  await win.fill("Confirm master password", "something else entirely");
  await win.click("checkbox", ACK);
  await win.click("button", "Create Vault");
  await bannerReads(win, ".lock-form .error-banner", "Passwords do not match.");
  await win.shot("lock-create-error");

  await win.fill("Confirm master password", PASSWORD);
  await win.click("button", "Create Vault");
  await win.text("Vault Created Successfully");
  expect(existsSync(win.dataDir)).toBe(true);
  await win.shot("lock-created");

  await win.click("button", "Enter Vault");
  await win.click("button", "Lock");
  const unlock = await win.field("Master password");
  await win.shot("lock-unlock");

  await unlock.type("not the password" + Keys.Enter);
  await bannerReads(win, ".lock-form .error-banner", "Wrong password, or the file is damaged.");
  expect(await unlock.property("value")).toBe("");
  await win.shot("lock-unlock-error");

  await unlock.type(PASSWORD + Keys.Enter);
  await win.button("Lock");
  await win.gone("field", "Master password");
  expect(path.basename(win.dataDir)).toBe("com.tarvokseal.vault");
});

test("restore from a backup through the native file dialog", async ({ win }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tarvokseal-window-backup-"));
  try {
    const backup = await makeBackup(folder, "window backup password", ["Restored in the window"]);
    await win.click("button", "Restore from .tarvok-backup");
    await answerFileDialog("Open Backup", backup);
    await win.field("Backup Master Password *");
    await win.shot("lock-restore");

    await win.fill("Backup Master Password *", "not the backup password");
    await win.click("button", "Restore Vault");
    await bannerReads(win, ".restore-dialog-form .error-banner", "Wrong password, or the backup is corrupted.");
    await win.shot("lock-restore-error");

    // The back end forgot the file at the first attempt: choose it again.
    await win.click("button", "Cancel");
    await win.click("button", "Restore from .tarvok-backup");
    await answerFileDialog("Open Backup", backup);
    await win.fill("Backup Master Password *", "window backup password");
    await win.click("button", "Restore Vault");
    await win.button("Lock");
    await win.text("Restored in the window");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
