// The settings dialog: theme pills, the auto-lock and clipboard chips, the last export, export and
// import of backups (with the bad files a user may pick), and the change of the master password.
import { readFileSync, readdirSync, truncateSync, writeFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import type { ItemInput, Settings } from "../src/lib/api/types";
import { test, expect, DEFAULT_PASSWORD, type App, type Host } from "./fixtures";

const NEW_PASSWORD = "a much longer new passphrase";

const login = (title: string): ItemInput => ({
  kind: "password",
  title,
  username: `${title.toLowerCase()}@example.com`,
  password: `pw-${title}-Xy7!pw-${title}`,
});

const settingsDialog = (page: Page) => page.getByRole("dialog", { name: "Settings" });
const changeDialog = (page: Page) => page.getByRole("dialog", { name: "Change Master Password" });
const importDialog = (page: Page) => page.getByRole("dialog", { name: "Import Backup" });
const chip = (page: Page, label: string) => settingsDialog(page).getByRole("button", { name: label, exact: true });
const toast = (page: Page) => page.locator(".toast-text");
const lastExportLine = (page: Page) => settingsDialog(page).locator(".caption", { hasText: "Last backup export:" });

async function openApp(app: App) {
  await app.open();
  await expect(app.page.getByRole("listbox", { name: "Vault items" })).toBeVisible();
}

async function openSettings(app: App, { loaded = true } = {}) {
  await app.page.getByTitle("Settings (Ctrl+,)").click();
  await expect(settingsDialog(app.page)).toBeVisible();
  if (loaded) await expect(chip(app.page, "1m")).toBeEnabled();
}

async function closeSettings(page: Page) {
  await settingsDialog(page).getByRole("button", { name: "Done" }).click();
  await expect(settingsDialog(page)).toBeHidden();
}

/** The page's own rendering of a day, as the last-export line shows it. */
const pageDate = (page: Page, ms: number) =>
  page.evaluate(
    (at) => new Intl.DateTimeFormat(undefined, { day: "numeric", month: "short", year: "numeric" }).format(new Date(at)),
    ms,
  );

async function exportThroughHost(host: Host, file: string) {
  await host.dialog({ save: file });
  await host.call("export_backup");
}

test.describe("chips and the last export", () => {
  test.beforeEach(async ({ seed }) => {
    await seed.items([login("Mail")]);
  });

  test("a chip sends all three keys and the vault stores them", async ({ app, host }) => {
    await openApp(app);
    await openSettings(app);
    await expect(chip(app.page, "5m")).toHaveClass(/is-active/);
    await expect(chip(app.page, "20s")).toHaveClass(/is-active/);
    await expect(lastExportLine(app.page)).toHaveText("Last backup export: Never");
    await chip(app.page, "15m").click();
    await chip(app.page, "60s").click();
    await expect.poll(() => app.calls("set_settings").length).toBe(2);
    expect(app.calls("set_settings").map((c) => c.args)).toEqual([
      { settings: { auto_lock_min: 15, clipboard_clear_s: 20, last_export: null } },
      { settings: { auto_lock_min: 15, clipboard_clear_s: 60, last_export: null } },
    ]);
    // The calls are counted as the page sends them: the second may still be on its way in.
    await expect
      .poll(() => host.call<Settings>("get_settings"))
      .toEqual({ auto_lock_min: 15, clipboard_clear_s: 60, last_export: null });
    await closeSettings(app.page);
    await openSettings(app);
    await expect(chip(app.page, "15m")).toHaveClass(/is-active/);
    await expect(chip(app.page, "60s")).toHaveClass(/is-active/);
  });

  test("chips are inert until this opening's settings arrive", async ({ app, host }) => {
    await host.call("set_settings", { settings: { auto_lock_min: 30, clipboard_clear_s: 90, last_export: null } });
    await openApp(app);
    const gate = app.gate("get_settings");
    await openSettings(app, { loaded: false });
    await expect(chip(app.page, "1m")).toBeDisabled();
    await expect(chip(app.page, "10s")).toBeDisabled();
    await chip(app.page, "1m").click({ force: true });
    expect(app.calls("set_settings")).toEqual([]);
    await expect.poll(() => gate.count()).toBe(1);
    gate.releaseAll();
    await expect(chip(app.page, "30m")).toHaveClass(/is-active/);
    await expect(chip(app.page, "90s")).toHaveClass(/is-active/);
    await expect(chip(app.page, "1m")).toBeEnabled();
    expect(app.calls("set_settings")).toEqual([]);
  });

  test("two fast clicks store the second", async ({ app, host }) => {
    await openApp(app);
    await openSettings(app);
    const gate = app.gate("set_settings");
    await chip(app.page, "15m").click();
    await chip(app.page, "60m").click();
    await expect(chip(app.page, "60m")).toHaveClass(/is-active/);
    await expect.poll(() => gate.count()).toBe(1);
    gate.releaseAll();
    await expect.poll(() => app.calls("set_settings").length).toBe(2);
    gate.releaseAll();
    await expect.poll(async () => (await host.call<Settings>("get_settings")).auto_lock_min).toBe(60);
    expect(app.calls("set_settings").map((c) => (c.args.settings as Settings).auto_lock_min)).toEqual([15, 60]);
  });

  test("a failed write keeps the highlight, says why, and reopening shows the stored value", async ({ app }) => {
    await openApp(app);
    await openSettings(app);
    app.answer("set_settings", { err: { code: "Io", message: "No space left on device" } });
    await chip(app.page, "30m").click();
    await expect(toast(app.page)).toHaveText("No space left on device");
    await expect(chip(app.page, "30m")).toHaveClass(/is-active/);
    app.answer("set_settings", { err: { code: "Io", message: "" } });
    await chip(app.page, "90s").click();
    await expect(toast(app.page)).toHaveText("Failed to save settings.");
    app.answer("set_settings", undefined);
    await closeSettings(app.page);
    await openSettings(app);
    await expect(chip(app.page, "5m")).toHaveClass(/is-active/);
    await expect(chip(app.page, "20s")).toHaveClass(/is-active/);
  });

  test("a saved export says so and shows its date; a cancelled one shows nothing", async ({ app, host }) => {
    await openApp(app);
    await openSettings(app);
    const exportButton = settingsDialog(app.page).getByRole("button", { name: "Export encrypted backup…" });

    await host.dialog({ save: null });
    await exportButton.click();
    await expect.poll(() => app.calls("export_backup").length).toBe(1);
    await expect(exportButton).toBeEnabled();
    expect(app.calls("get_settings")).toHaveLength(1);
    await expect(toast(app.page)).toHaveCount(0);
    await expect(lastExportLine(app.page)).toHaveText("Last backup export: Never");

    const file = path.join(host.scratch, "export.tarvok-backup");
    await host.dialog({ save: file });
    await exportButton.click();
    await expect(toast(app.page)).toHaveText("Encrypted backup exported successfully.");
    const stored = await host.call<Settings>("get_settings");
    expect(stored.last_export).toBeGreaterThan(0);
    await expect(lastExportLine(app.page)).toHaveText(`Last backup export: ${await pageDate(app.page, stored.last_export!)}`);
    expect(readFileSync(file).subarray(0, 8).toString("latin1")).toBe("TARVOKBK");
  });

  test("an export into a folder that cannot exist shows the back end's message", async ({ app, host }) => {
    // The parent is a regular file: no permission bits involved, so it fails as root too.
    const blocker = path.join(host.scratch, "not-a-folder");
    writeFileSync(blocker, "plain file");
    const target = path.join(blocker, "backup.tarvok-backup");
    await host.dialog({ save: target });
    const expected = await host.call("export_backup").then(
      () => null,
      (err: { code: string; message: string }) => err,
    );
    expect(expected?.code).toBe("Io");

    await openApp(app);
    await openSettings(app);
    await host.dialog({ save: target });
    await settingsDialog(app.page).getByRole("button", { name: "Export encrypted backup…" }).click();
    await expect(toast(app.page)).toHaveText(expected!.message);
    await expect(lastExportLine(app.page)).toHaveText("Last backup export: Never");
    expect(readFileSync(blocker, "utf8")).toBe("plain file");
    expect(readdirSync(path.dirname(blocker)).filter((name) => name.startsWith(".tmp"))).toEqual([]);
  });
});

test.describe("theme pills", () => {
  test("Porcelain stores light and applies it; System removes the key", async ({ app, seed }) => {
    await seed.items([login("Mail")]);
    await openApp(app);
    await openSettings(app);
    const pill = (name: string) => settingsDialog(app.page).getByRole("button", { name, exact: true });
    await expect(pill("System")).toHaveClass(/is-active/);
    const table: [string, string, string | null][] = [
      ["Porcelain (Light)", "light", "light"],
      ["Nebula (Dark)", "dark", "dark"],
      ["System", "dark", null], // the browser runs with a dark colour scheme
    ];
    for (const [name, applied, stored] of table) {
      await pill(name).click();
      await expect(pill(name)).toHaveClass(/is-active/);
      await expect(app.page.locator("html")).toHaveAttribute("data-theme", applied);
      expect(await app.page.evaluate(() => localStorage.getItem("theme"))).toBe(stored);
    }
    expect(app.calls("set_settings")).toEqual([]);
  });
});

test.describe("change of the master password", () => {
  test.beforeEach(async ({ seed }) => {
    await seed.items([login("Mail")]);
  });

  async function openChange(app: App) {
    await openApp(app);
    await openSettings(app);
    await settingsDialog(app.page).getByRole("button", { name: "Change master password…" }).click();
    await expect(changeDialog(app.page)).toBeVisible();
  }

  const field = (page: Page, label: string) => changeDialog(page).getByLabel(label, { exact: true });
  const saveButton = (page: Page) => changeDialog(page).getByRole("button", { name: "Re-encrypt & Save" });
  const banner = (page: Page) => changeDialog(page).getByRole("alert");

  async function fill(page: Page, current: string, next: string, confirm: string) {
    await field(page, "Current master password").fill(current);
    await field(page, "New master password (min 12 chars)").fill(next);
    await field(page, "Confirm new master password").fill(confirm);
  }

  const values = (page: Page) =>
    Promise.all(
      ["Current master password", "New master password (min 12 chars)", "Confirm new master password"].map((label) =>
        field(page, label).inputValue(),
      ),
    );

  test("the form's refusals and the back end's", async ({ app }) => {
    await openChange(app);
    const page = app.page;
    // [current, new, confirm, banner, fields afterwards: kept or emptied]
    const table: [string, string, string, string, "kept" | "empty"][] = [
      [DEFAULT_PASSWORD, "new-pass-12", "new-pass-12", "", "kept"], // 11 characters: Save stays off
      [DEFAULT_PASSWORD, NEW_PASSWORD, `${NEW_PASSWORD}!`, "New passwords do not match.", "kept"],
      ["not the password at all", NEW_PASSWORD, NEW_PASSWORD, "Current password was incorrect.", "empty"],
      // 12 UTF-16 units but 6 characters: the page lets it through, the back end counts characters.
      [DEFAULT_PASSWORD, "🔑🔑🔑🔑🔑🔑", "🔑🔑🔑🔑🔑🔑", "New master password must be at least 12 characters.", "empty"],
    ];
    for (const [current, next, confirm, message, after] of table) {
      await fill(page, current, next, confirm);
      if (message === "") {
        await expect(saveButton(page)).toBeDisabled();
        await field(page, "Confirm new master password").press("Enter");
        await expect(banner(page)).toHaveCount(0);
      } else {
        await saveButton(page).click();
        await expect(banner(page)).toHaveText(message);
        await expect(banner(page)).toHaveClass(/error-banner/);
      }
      expect(await values(page)).toEqual(after === "kept" ? [current, next, confirm] : ["", "", ""]);
    }
    expect(app.calls("change_password")).toHaveLength(2);
    await expect(changeDialog(page)).toBeVisible();
  });

  test("the fields are empty while the call runs, and after Cancel or Esc", async ({ app }) => {
    await openChange(app);
    const page = app.page;
    const gate = app.gate("change_password");
    await fill(page, "wrong password here", NEW_PASSWORD, NEW_PASSWORD);
    await saveButton(page).click();
    await expect.poll(() => gate.count()).toBe(1);
    expect(await values(page)).toEqual(["", "", ""]);
    await expect(saveButton(page)).toBeDisabled();
    gate.releaseAll();
    await expect(banner(page)).toHaveText("Current password was incorrect.");

    for (const close of ["Cancel", "Escape"]) {
      await fill(page, DEFAULT_PASSWORD, NEW_PASSWORD, "typed");
      if (close === "Cancel") await changeDialog(page).getByRole("button", { name: "Cancel" }).click();
      else await field(page, "Current master password").press("Escape");
      await expect(changeDialog(page)).toBeHidden();
      await expect(settingsDialog(page)).toBeVisible();
      await settingsDialog(page).getByRole("button", { name: "Change master password…" }).click();
      expect(await values(page)).toEqual(["", "", ""]);
      await expect(banner(page)).toHaveCount(0);
    }
  });

  test("a change re-keys the vault and only the new password opens it", async ({ app, host }) => {
    await openChange(app);
    const page = app.page;
    await fill(page, DEFAULT_PASSWORD, NEW_PASSWORD, NEW_PASSWORD);
    await saveButton(page).click();
    await expect(toast(page)).toHaveText("Master password changed successfully.");
    await expect(changeDialog(page)).toBeHidden();
    await expect(settingsDialog(page)).toBeVisible();
    await host.call("lock");
    await expect(host.call("unlock", { password: DEFAULT_PASSWORD })).rejects.toEqual({
      code: "WrongPasswordOrDamaged",
      message: "Wrong password, or the file is damaged.",
    });
    await host.call("unlock", { password: NEW_PASSWORD });
  });
});

test.describe("import of a backup", () => {
  const importButton = (page: Page) => settingsDialog(page).getByRole("button", { name: "Import backup…" });
  const importField = (page: Page) => importDialog(page).getByLabel("Password for this backup");
  const replaceButton = (page: Page) => importDialog(page).getByRole("button", { name: "Replace Vault" });
  const banner = (page: Page) => importDialog(page).getByRole("alert");
  const rows = (page: Page) => page.getByRole("option");

  async function choose(app: App, host: Host, file: string) {
    await host.dialog({ open: file });
    await importButton(app.page).click();
    await expect(importDialog(app.page)).toBeVisible();
    await expect(importDialog(app.page).locator(".warning-callout strong")).toHaveText(path.basename(file));
  }

  async function submit(page: Page, password: string) {
    await importField(page).fill(password);
    await replaceButton(page).click();
  }

  test("a wrong password, then a retry without a new choice, then the right one", async ({ app, host, seed }) => {
    await seed.items([login("Backed Up")]);
    const file = path.join(host.scratch, "one-item.tarvok-backup");
    await exportThroughHost(host, file);
    await seed.items([login("Later One"), login("Later Two")]);
    await openApp(app);
    await expect(rows(app.page)).toHaveCount(3);
    await openSettings(app);

    await choose(app, host, file);
    await expect(replaceButton(app.page)).toBeDisabled();
    await submit(app.page, "not the backup password");
    await expect(banner(app.page)).toHaveText("Wrong backup password, or backup file is damaged.");
    await expect(importField(app.page)).toHaveValue("not the backup password");
    await replaceButton(app.page).click();
    await expect(banner(app.page)).toHaveText("No backup file selected.");

    // Cancel forgets the password; a new choice starts clean.
    await importDialog(app.page).getByRole("button", { name: "Cancel" }).click();
    await choose(app, host, file);
    await expect(importField(app.page)).toHaveValue("");
    await expect(banner(app.page)).toHaveCount(0);
    await submit(app.page, DEFAULT_PASSWORD);
    await expect(toast(app.page)).toHaveText("Vault restored: 1 items imported.");
    await expect(importDialog(app.page)).toBeHidden();
    await expect(settingsDialog(app.page)).toBeHidden();
    await expect(rows(app.page)).toHaveCount(1);
    await expect(rows(app.page).first()).toContainText("Backed Up");
  });

  test("an import left running by Esc fails unseen: the next choice opens empty", async ({ app, host, seed }) => {
    await seed.items([login("Backed Up")]);
    const file = path.join(host.scratch, "held.tarvok-backup");
    await exportThroughHost(host, file);
    await openApp(app);
    await openSettings(app);
    await choose(app, host, file);
    const gate = app.gate("import_backup");
    await submit(app.page, "not the backup password");
    await expect.poll(() => gate.count()).toBe(1);
    await importField(app.page).press("Escape");
    await expect(importDialog(app.page)).toBeHidden();
    gate.close();
    await expect.poll(() => gate.pending()).toBe(0);
    await choose(app, host, file);
    await expect(importField(app.page)).toHaveValue("");
    // Enabled once typed: the earlier import has answered, so its refusal had its chance to show.
    await importField(app.page).fill("a new try");
    await expect(replaceButton(app.page)).toBeEnabled();
    await expect(banner(app.page)).toHaveCount(0);
  });

  test("a cancelled choice opens nothing", async ({ app, host, seed }) => {
    await seed.items([login("Mail")]);
    await openApp(app);
    await openSettings(app);
    await host.dialog({ open: null });
    await importButton(app.page).click();
    await expect.poll(() => app.calls("choose_backup").length).toBe(1);
    await expect(importDialog(app.page)).toBeHidden();
    await expect(toast(app.page)).toHaveCount(0);
  });

  test("bad files are refused with their reason and leave the open vault as it was", async ({ app, host, seed }) => {
    await seed.items([login("Keep Me")]);
    const dir = host.scratch;
    const good = path.join(dir, "good.tarvok-backup");
    await exportThroughHost(host, good);

    const notBackup = path.join(dir, "notes.txt");
    writeFileSync(notBackup, "just some notes, not a backup at all\n");
    const truncated = path.join(dir, "truncated.tarvok-backup");
    writeFileSync(truncated, readFileSync(good));
    const manifestLength = readFileSync(good).readUInt32LE(12);
    truncateSync(truncated, 16 + manifestLength + 40);
    const otherPassword = path.join(dir, "other.tarvok-backup");
    await host.call("change_password", { current: DEFAULT_PASSWORD, next: NEW_PASSWORD });
    await exportThroughHost(host, otherPassword);
    await host.call("change_password", { current: NEW_PASSWORD, next: DEFAULT_PASSWORD });

    const vaultFile = path.join(host.dataDir, "vault.bin");
    const before = readFileSync(vaultFile);
    await openApp(app);
    await openSettings(app);
    const table: [string, string][] = [
      [notBackup, "Invalid backup format or unrecognized file magic."],
      [truncated, "Backup contains truncated vault payload."],
      [otherPassword, "Wrong backup password, or backup file is damaged."],
    ];
    for (const [file, message] of table) {
      await choose(app, host, file);
      await submit(app.page, DEFAULT_PASSWORD);
      await expect(banner(app.page)).toHaveText(message);
      await importDialog(app.page).getByRole("button", { name: "Cancel" }).click();
    }
    expect(readFileSync(vaultFile).equals(before)).toBe(true);
    expect(await host.call("vault_status")).toEqual({ exists: true, unlocked: true });
    await closeSettings(app.page);
    await expect(rows(app.page)).toHaveCount(1);
    await rows(app.page).first().click();
    await expect(app.page.locator(".right-pane")).toContainText("Keep Me");
  });
});
