// The lock screen in Chromium against a real host: first run, create, unlock, restore, and bad input.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test, expect, DEFAULT_PASSWORD, type Answer } from "./fixtures";
import { createThroughForm, lockScreen, makeBackup } from "./lock-steps";
import { PASSWORD_FORM_TEXTS } from "../src/lib/failure-text";

test.describe("first run", () => {
  test("shows the loading line until the status is known, then the create form", async ({ app }) => {
    const gate = app.gate("vault_status");
    await app.open();
    await expect(app.page.getByText("Loading Vault…")).toBeVisible();
    gate.close();
    const lock = lockScreen(app.page);
    await expect(lock.createPassword).toBeVisible();
    await expect(app.page.getByText("Loading Vault…")).toHaveCount(0);
    await expect(lock.unlockPassword).toHaveCount(0);
  });

  const ENABLING = [
    { name: "11 units, ticked", password: "a".repeat(11), ticked: true, enabled: false },
    { name: "12 units, not ticked", password: "a".repeat(12), ticked: false, enabled: false },
    { name: "12 units, ticked", password: "a".repeat(12), ticked: true, enabled: true },
    { name: "six astral characters (12 units), ticked", password: "😀".repeat(6), ticked: true, enabled: true },
    { name: "11 blanks and a letter, ticked", password: " ".repeat(11) + "x", ticked: true, enabled: true },
  ];
  for (const row of ENABLING) {
    test(`Create Vault with ${row.name} is ${row.enabled ? "enabled" : "disabled"}`, async ({ app }) => {
      await app.open();
      const lock = lockScreen(app.page);
      await lock.createPassword.fill(row.password);
      await lock.acknowledge.setChecked(row.ticked);
      if (row.enabled) await expect(lock.createButton).toBeEnabled();
      else await expect(lock.createButton).toBeDisabled();
    });
  }

  // The button and the browser's own validation stand in front of these checks; the form's
  // handler, reached by a submit event, still reports them in this order.
  const CHECKS = [
    { password: "short", confirm: "other", ticked: false, message: "Master password must be at least 12 characters." },
    { password: "long enough password", confirm: "other", ticked: false, message: "Passwords do not match." },
    {
      password: "long enough password",
      confirm: "long enough password",
      ticked: false,
      message: "You must acknowledge that forgotten passwords cannot be recovered.",
    },
  ];
  for (const row of CHECKS) {
    test(`the create form's checks in order: ${row.message}`, async ({ app }) => {
      await app.open();
      const lock = lockScreen(app.page);
      await lock.createPassword.fill(row.password);
      await lock.confirmPassword.fill(row.confirm);
      await lock.acknowledge.setChecked(row.ticked);
      await app.page.locator(".lock-form").dispatchEvent("submit");
      await expect(lock.banner).toHaveText(row.message);
      expect(app.calls("create_vault")).toEqual([]);
    });
  }

  test("a mismatch through the button, then a good form shows the success box; Enter Vault sends nothing", async ({ app, host }) => {
    await app.open();
    const lock = lockScreen(app.page);
    await lock.createPassword.fill(DEFAULT_PASSWORD);
    await lock.confirmPassword.fill(DEFAULT_PASSWORD + " ");
    await lock.acknowledge.check();
    await lock.createButton.click();
    await expect(lock.banner).toHaveText("Passwords do not match.");
    await expect(lock.createPassword).toHaveValue(DEFAULT_PASSWORD);

    await lock.confirmPassword.fill(DEFAULT_PASSWORD);
    await lock.createButton.click();
    await expect(lock.successTitle).toBeVisible();
    await expect(lock.banner).toHaveCount(0);
    expect(app.calls("create_vault")).toEqual([{ cmd: "create_vault", args: { password: DEFAULT_PASSWORD } }]);
    expect(await host.call("vault_status")).toEqual({ exists: true, unlocked: true });

    const before = app.calls().length;
    await lock.enterVault.click();
    await expect(lock.lockButton).toBeVisible();
    const sessionCommands = ["unlock", "create_vault", "vault_status", "lock"];
    expect(app.calls().slice(before).filter((call) => sessionCommands.includes(call.cmd))).toEqual([]);
  });

  test("Export a backup after creating saves the file and opens the vault", async ({ app, host }) => {
    const file = path.join(host.scratch, "first.tarvok-backup");
    await host.dialog({ save: file });
    await app.open();
    await createThroughForm(app.page);
    await lockScreen(app.page).exportBackup.click();
    await expect(lockScreen(app.page).toast).toHaveText("Encrypted backup exported.");
    await expect(lockScreen(app.page).lockButton).toBeVisible();
  });
});

test.describe("unlock", () => {
  test.beforeEach(async ({ seed }) => {
    await seed.create();
    await seed.lock();
  });

  test("a wrong password shows the message with the field empty; the right one opens the vault", async ({ app }) => {
    await app.open();
    const lock = lockScreen(app.page);
    await lock.unlockPassword.fill("not the password");
    await lock.unlockPassword.press("Enter");
    await expect(lock.banner).toHaveText(PASSWORD_FORM_TEXTS.unlock.refused);
    await expect(lock.unlockPassword).toHaveValue("");
    await expect(lock.unlockButton).toBeDisabled();
    await expect(lock.restoreButton).toHaveCount(0);

    await lock.unlockPassword.fill(DEFAULT_PASSWORD);
    await lock.unlockButton.click();
    await expect(lock.lockButton).toBeVisible();
  });

  test("while unlocking the button reads Unlocking… and Enter sends nothing more", async ({ app }) => {
    await app.open();
    const lock = lockScreen(app.page);
    const gate = app.gate("unlock");
    await lock.unlockPassword.fill(DEFAULT_PASSWORD);
    await lock.unlockPassword.press("Enter");
    await expect(lock.unlockButton).toHaveText("Unlocking…");
    await expect(lock.unlockButton).toBeDisabled();
    await expect(lock.unlockPassword).toHaveValue("");
    await expect.poll(() => gate.count()).toBe(1);
    await lock.unlockPassword.fill("typed while busy");
    await lock.unlockPassword.press("Enter");
    await lock.unlockButton.click({ force: true });
    // A second request would have reached the shim by the time the page has answered this.
    await app.page.evaluate(() => window.__TARVOKSEAL__!.invoke("vault_status", {}));
    expect(gate.count()).toBe(1);
    gate.close();
    await expect(lock.lockButton).toBeVisible();
    expect(app.calls("unlock")).toEqual([{ cmd: "unlock", args: { password: DEFAULT_PASSWORD } }]);
  });

  test("the page loaded again while the vault is open shows the browser without a password", async ({ app, host }) => {
    await host.call("unlock", { password: DEFAULT_PASSWORD });
    await app.open();
    await expect(lockScreen(app.page).lockButton).toBeVisible();
    expect(app.calls("unlock")).toEqual([]);
  });
});

test.describe("restore", () => {
  let folder: string;
  let backup: string;
  const BACKUP_PASSWORD = "backup password 123";

  test.beforeAll(async () => {
    folder = mkdtempSync(path.join(tmpdir(), "tarvokseal-backup-"));
    backup = await makeBackup(folder, BACKUP_PASSWORD, ["Restored Mail", "Restored Bank"]);
  });
  test.afterAll(() => rmSync(folder, { recursive: true, force: true }));

  test("a cancelled file dialog changes nothing", async ({ app, host }) => {
    await host.dialog({ open: null });
    await app.open();
    const lock = lockScreen(app.page);
    await lock.createPassword.fill("typed before");
    await lock.restoreButton.click();
    await expect.poll(() => app.calls("choose_backup").length).toBe(1);
    await expect(lock.restoreDialog).toBeHidden();
    await expect(lock.banner).toHaveCount(0);
    await expect(lock.createPassword).toHaveValue("typed before");
  });

  test("a wrong password, a retry without choosing again, then a good restore opens the vault", async ({ app, host }) => {
    test.slow();
    await host.dialog({ open: backup });
    await app.open();
    const lock = lockScreen(app.page);
    await lock.restoreButton.click();
    await expect(lock.restoreDialog).toBeVisible();
    await expect(lock.restoreDialog.locator("strong")).toHaveText("backup.tarvok-backup");
    await expect(lock.restoreSubmit).toBeDisabled();

    await lock.restorePassword.fill("wrong backup password");
    await lock.restoreSubmit.click();
    await expect(lock.restoreBanner).toHaveText("Wrong password, or the backup is corrupted.");
    await expect(lock.restorePassword).toHaveValue("wrong backup password");

    await lock.restorePassword.fill(BACKUP_PASSWORD);
    await lock.restorePassword.press("Enter");
    await expect(lock.restoreBanner).toHaveText("No backup file selected.");
    await expect(lock.restoreDialog).toBeVisible();

    await host.dialog({ open: backup });
    await lock.restoreCancel.click();
    await expect(lock.restoreDialog).toBeHidden();
    await lock.restoreButton.click();
    await expect(lock.restoreDialog).toBeVisible();
    await expect(lock.restorePassword).toHaveValue("");
    await expect(lock.restoreBanner).toHaveCount(0);
    await lock.restorePassword.fill(BACKUP_PASSWORD);
    await lock.restoreSubmit.click();
    await expect(lock.restoreDialog).toBeHidden();
    await expect(lock.lockButton).toBeVisible();
    const titles = (await host.call<{ title: string }[]>("list_items")).map((item) => item.title).sort();
    expect(titles).toEqual(["Restored Bank", "Restored Mail"]);
  });

  test("the password does not survive closing the dialog, by Cancel or by Esc; a backdrop click keeps it open", async ({ app, host }) => {
    await app.open();
    const lock = lockScreen(app.page);
    for (const close of ["Cancel", "Escape"] as const) {
      await host.dialog({ open: backup });
      await lock.restoreButton.click();
      await expect(lock.restoreDialog).toBeVisible();
      await lock.restorePassword.fill("typed secret");
      await app.page.mouse.click(5, 5);
      await expect(lock.restoreDialog).toBeVisible();
      if (close === "Cancel") await lock.restoreCancel.click();
      else await lock.restorePassword.press("Escape");
      await expect(lock.restoreDialog).toBeHidden();
      const kept = await app.page.locator("#restore-pwd").evaluate((input: HTMLInputElement) => input.value);
      expect(kept, `after ${close}`).toBe("");
    }
    expect(app.calls("import_backup")).toEqual([]);
  });
});

test.describe("bad input", () => {
  const PASSWORDS = [
    { name: "emoji", password: "🔐🗝️ vault 😀 key 👨‍👩‍👧" },
    { name: "combining marks", password: "e\u0301e\u0301 n\u0303o\u0308 marks" },
    { name: "right-to-left", password: "كلمة المرور السرية ‏RTL" },
    { name: "blanks at both ends", password: "  spaces at both ends  " },
    { name: "10,000 characters", password: "p4ss-".repeat(2000) },
  ];
  for (const row of PASSWORDS) {
    test(`a ${row.name} password is sent as typed and unlocks the vault it made`, async ({ app, host }) => {
      await app.open();
      await createThroughForm(app.page, row.password);
      expect(app.calls("create_vault")).toEqual([{ cmd: "create_vault", args: { password: row.password } }]);
      await lockScreen(app.page).enterVault.click();
      await lockScreen(app.page).lockButton.click();
      const lock = lockScreen(app.page);
      await lock.unlockPassword.fill(row.password);
      await lock.unlockButton.click();
      await expect(lock.lockButton).toBeVisible();
      await host.call("lock");
      await expect(host.call("unlock", { password: row.password.trim() + "x" })).rejects.toEqual({
        code: "WrongPasswordOrDamaged",
        // The unlock form's own text for this refusal is the back end's message, word for word.
        message: PASSWORD_FORM_TEXTS.unlock.refused,
      });
    });
  }

  test("twelve units in six astral characters pass the page and the back end's refusal is shown", async ({ app, host }) => {
    await app.open();
    const lock = lockScreen(app.page);
    const password = "😀".repeat(6);
    await lock.createPassword.fill(password);
    await lock.confirmPassword.fill(password);
    await lock.acknowledge.check();
    await lock.createButton.click();
    await expect(lock.banner).toHaveText("Master password must be at least 12 characters.");
    await expect(lock.createPassword).toHaveValue("");
    await expect(lock.confirmPassword).toHaveValue("");
    await expect(lock.acknowledge).toBeChecked();
    expect(await host.call("vault_status")).toEqual({ exists: false, unlocked: false });
  });

  const FALLBACKS = [
    { cmd: "unlock", err: { code: "Io", message: "" }, shown: "Failed to unlock vault." },
    { cmd: "unlock", err: "The shell's own plain failure.", shown: "The shell's own plain failure." },
    { cmd: "unlock", err: { code: "Io", message: "   " }, shown: "Failed to unlock vault." },
    { cmd: "create_vault", err: { code: "Io", message: "" }, shown: "Failed to create vault." },
    { cmd: "create_vault", err: "Disk full.", shown: "Disk full." },
    { cmd: "choose_backup", err: { code: "Io", message: "" }, shown: "Failed to select backup file." },
    { cmd: "import_backup", err: { code: "Io", message: "" }, shown: "Restoration failed." },
    { cmd: "import_backup", err: "Backup unreadable.", shown: "Backup unreadable." },
  ];
  for (const row of FALLBACKS) {
    test(`${row.cmd} failing with ${JSON.stringify(row.err)} shows "${row.shown}"`, async ({ app, host, seed }) => {
      if (row.cmd === "unlock") {
        await seed.create();
        await seed.lock();
      }
      app.answer(row.cmd, { err: row.err });
      await app.open();
      const lock = lockScreen(app.page);
      if (row.cmd === "unlock") {
        await lock.unlockPassword.fill(DEFAULT_PASSWORD);
        await lock.unlockButton.click();
        await expect(lock.banner).toHaveText(row.shown);
        await expect(lock.unlockButton).toHaveText("Unlock");
      } else if (row.cmd === "create_vault") {
        await lock.createPassword.fill(DEFAULT_PASSWORD);
        await lock.confirmPassword.fill(DEFAULT_PASSWORD);
        await lock.acknowledge.check();
        await lock.createButton.click();
        await expect(lock.banner).toHaveText(row.shown);
        await expect(lock.createButton).toBeDisabled(); // the fields were emptied
      } else if (row.cmd === "choose_backup") {
        await lock.restoreButton.click();
        await expect(lock.banner).toHaveText(row.shown);
      } else {
        app.answer("choose_backup", { ok: { fileName: "any.tarvok-backup" } });
        await lock.restoreButton.click();
        await lock.restorePassword.fill("backup password");
        await lock.restoreSubmit.click();
        await expect(lock.restoreBanner).toHaveText(row.shown);
        await expect(lock.restoreSubmit).toBeEnabled();
      }
      await expect(app.page.locator(".toast")).toHaveCount(0);
      expect(await host.call("vault_status")).toEqual({ exists: row.cmd === "unlock", unlocked: false });
    });
  }

  test("a host that dies during unlock leaves a clear error and no busy form", async ({ app, host, seed }) => {
    await seed.create();
    await seed.lock();
    await app.open();
    const lock = lockScreen(app.page);
    // The call is in flight when the host goes: it never answers.
    let dies!: () => void;
    app.answer("unlock", () => new Promise<Answer>((resolve) => (dies = () => resolve(null))));
    await lock.unlockPassword.fill(DEFAULT_PASSWORD);
    await lock.unlockButton.click();
    await expect(lock.unlockButton).toHaveText("Unlocking…");
    await host.kill();
    dies();
    await expect(lock.banner).toHaveText("The shell gave no answer.");
    await expect(lock.unlockButton).toHaveText("Unlock");
    await lock.unlockPassword.fill(DEFAULT_PASSWORD);
    await expect(lock.unlockButton).toBeEnabled();
  });

  test("a host that dies during create leaves a clear error and no busy form", async ({ app, host }) => {
    await app.open();
    const lock = lockScreen(app.page);
    await host.kill();
    await lock.createPassword.fill(DEFAULT_PASSWORD);
    await lock.confirmPassword.fill(DEFAULT_PASSWORD);
    await lock.acknowledge.check();
    await lock.createButton.click();
    await expect(lock.banner).toHaveText("The shell gave no answer.");
    await expect(lock.restoreButton).toBeEnabled();
  });
});
