// The whole interface in the real window, as a user meets it: first run, a vault created and
// exported at once, a login with a generated password and TOTP, a Bank Account, search, copy
// (what other programs see, and its clearing), the audit, settings, a new master password, a
// lock with Ctrl+L and an unlock with the new password, a backup restored into a fresh data
// folder, and the theme surviving a restart. Native file dialogs are answered with xdotool, as
// a user would type a path into them. Screenshots of the settings dialog, its two sub-dialogs
// and the shortcuts sheet complete the gallery.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import {
  answerFileDialog,
  test,
  expect,
  CLEAR_SLACK_MS,
  Keys,
  PROBE_BINARY,
  SCREENS_DIR,
  WindowApp,
  waitUntil,
  watchUntilChanged,
} from "./driver";
import { Driver } from "./webdriver";

const here = path.dirname(fileURLToPath(import.meta.url));
const PEEK = process.env.VAULT_CLIPBOARD_PEEK ?? path.resolve(here, "../../build/default/tests/platform_linux/clipboard_peek");

const FIRST_PASSWORD = "Whole flow passphrase 1";
const NEW_PASSWORD = "Whole flow passphrase two";
const ACK = "I understand that if I lose my master password, my data cannot be recovered by anyone.";
const TOTP_URI = "otpauth://totp/Northwind:amara.okafor@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Northwind";

// Key derivation runs at the real costs here; a loaded machine may take a while.
const KDF_WAIT = 90_000;

/** Starts the program on a given data home (kept after closing), without touching the theme. */
async function launchOn(dataHome: string): Promise<{ win: WindowApp; close: () => Promise<void> }> {
  const driver = await Driver.start();
  const session = await driver
    .newSession({
      alwaysMatch: { "webkitgtk:browserOptions": { binary: PROBE_BINARY, args: ["--automation", "--data-home", dataHome] } },
    })
    .catch(async (error) => {
      await driver.stop();
      throw new Error(`no WebDriver session: ${String(error)}\n${driver.output()}`);
    });
  const win = new WindowApp(session, dataHome);
  await waitUntil(() => win.exec<boolean>(`return !!document.querySelector("#app > *");`), {
    message: "the interface mounted",
    timeout: 20_000,
  });
  return {
    win,
    close: async () => {
      try {
        await session.delete();
      } finally {
        await driver.stop();
      }
    },
  };
}

/** One chord, such as Ctrl+L: every key goes down in order, then up in reverse. */
async function chord(win: WindowApp, ...keys: string[]) {
  const actions = [
    ...keys.map((value) => ({ type: "keyDown", value })),
    ...[...keys].reverse().map((value) => ({ type: "keyUp", value })),
  ];
  await win.session.send("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  await win.session.send("DELETE", "/actions");
}

function peekClipboard(): Record<string, string> {
  const out = execFileSync(PEEK, { encoding: "utf8", timeout: 10_000 });
  return Object.fromEntries(
    out
      .trim()
      .split("\n")
      .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
  );
}

const toastText = (win: WindowApp) =>
  waitUntil(() => win.exec<string>(`return document.querySelector(".toast-text")?.textContent ?? "";`), {
    message: "a toast",
  });

async function expectToast(win: WindowApp, text: string) {
  await waitUntil(async () => (await toastText(win)) === text, { message: `toast "${text}"`, timeout: KDF_WAIT });
}

/** Types into an element found by CSS (the editor's fields have ids). */
async function typeInto(win: WindowApp, css: string, text: string) {
  const field = await win.waitFor(css);
  await field.clear();
  await field.type(text);
}

const rowTitles = (win: WindowApp) =>
  win.exec<string[]>(`return [...document.querySelectorAll('[role="option"]:not([hidden]) .item-title')].map((t) => t.textContent);`);

const heading = (win: WindowApp) => win.exec<string>(`return document.querySelector(".detail-heading")?.textContent ?? "";`);

async function selectRow(win: WindowApp, title: string) {
  await win.exec(
    `[...document.querySelectorAll('[role="option"]')].find((r) => r.querySelector(".item-title")?.textContent === arguments[0])?.click();`,
    title,
  );
  await waitUntil(async () => (await heading(win)) === title, { message: `${title} shown` });
}

/** A plausible value for a template field, by its key. */
function sampleValue(id: string): string {
  const key = id.replace(/^field-/, "");
  if (key.includes("pin")) return "4831";
  if (key.includes("iban")) return "DE89 3704 0044 0532 0130 00";
  if (key.includes("number")) return "4820 1173 5590";
  if (key.includes("name")) return "Harbor Savings Bank";
  return "Sample entry";
}

/** Fills the open editor's required secret fields the way their kinds ask. */
async function fillRequiredFields(win: WindowApp) {
  const ids = await win.exec<string[]>(
    `return [...document.querySelectorAll(".edit-pane-form [required]")].filter((c) => c.id !== "form-title" && !c.value).map((c) => c.id);`,
  );
  for (const id of ids) {
    const kind = await win.exec<string>(`const c = document.getElementById(arguments[0]); return c.tagName === "SELECT" ? "select" : c.type;`, id);
    if (kind === "select") {
      await win.exec(
        `const c = document.getElementById(arguments[0]); c.selectedIndex = 1; c.dispatchEvent(new Event("change", { bubbles: true }));`,
        id,
      );
    } else if (kind === "date") {
      await win.exec(
        `const c = document.getElementById(arguments[0]); c.value = "2031-05-17"; c.dispatchEvent(new Event("input", { bubbles: true }));`,
        id,
      );
    } else {
      await typeInto(win, `#${id}`, sampleValue(id));
    }
  }
}

test("the whole interface: create, fill, copy, audit, settings, lock, backup and restore, theme", async () => {
  test.setTimeout(900_000);
  const scratch = mkdtempSync(path.join(tmpdir(), "tarvokseal-whole-"));
  const dataHome = path.join(scratch, "home");
  const backups = path.join(scratch, "backups");
  mkdirSync(dataHome);
  mkdirSync(backups);
  const firstBackup = path.join(backups, "first.tarvok-backup");
  const laterBackup = path.join(backups, "later.tarvok-backup");
  const record: Record<string, unknown> = {};
  let titles: string[] = [];

  try {
    // ---- First run: create, export at once, enter.
    let { win, close } = await launchOn(dataHome);
    // The pills show the stored preference; "System" matches every theme the pictures are taken in.
    const followSystem = () => win.exec(`localStorage.removeItem("theme");`);
    try {
      await followSystem();
      await win.fill("Master password (min 12 chars)", FIRST_PASSWORD);
      await win.fill("Confirm master password", FIRST_PASSWORD);
      await win.click("checkbox", ACK);
      await win.click("button", "Create Vault");
      await win.text("Vault Created Successfully", { timeout: KDF_WAIT });
      await win.click("button", "Export a backup");
      await answerFileDialog("Save Backup", firstBackup);
      await expectToast(win, "Encrypted backup exported.");
      await win.button("Lock");
      expect(readFileSync(firstBackup).subarray(0, 8).toString("latin1")).toBe("TARVOKBK");

      // ---- A login with a generated password and TOTP.
      await win.click("button", "New");
      await win.get("dialog", "New Item");
      await (await win.waitFor(".type-card")).click();
      await typeInto(win, "#form-title", "Northwind Mail");
      await typeInto(win, "#form-username", "amara.okafor@example.com");
      await win.click("button", "Generate");
      await win.button("Use password");
      await win.shot("whole-generator");
      await win.click("button", "Use password");
      const generated = await win.exec<string>(`return document.getElementById("form-password").value;`);
      expect(generated.length).toBeGreaterThanOrEqual(12);
      await typeInto(win, "#form-totp", TOTP_URI);
      await chord(win, Keys.Control, "s");
      await expectToast(win, "Item saved.");
      await waitUntil(async () => (await heading(win)) === "Northwind Mail", { message: "the login shown" });
      await win.waitFor(".totp-code");

      // ---- A Bank Account.
      await win.click("button", "New");
      await win.get("dialog", "New Item");
      await (await win.text("Bank Account")).click();
      await typeInto(win, "#form-title", "Harbor Savings");
      await fillRequiredFields(win);
      await win.click("button", "Save (Ctrl+S)");
      await expectToast(win, "Item saved.");
      await waitUntil(async () => (await heading(win)) === "Harbor Savings", { message: "the bank account shown" });
      titles = await rowTitles(win);
      expect(titles).toEqual(["Harbor Savings", "Northwind Mail"]);

      // ---- Search.
      await typeInto(win, ".search-input", "north");
      await waitUntil(async () => (await rowTitles(win)).join() === "Northwind Mail", { message: "search narrowed" });
      await win.shot("whole-search");
      await (await win.find(".search-input")).type(Keys.Escape);
      await waitUntil(async () => (await rowTitles(win)).length === 2, { message: "search cleared by Esc" });

      // ---- Copy: another program sees it with the hint; it is cleared after the setting (20 s).
      // The clear is due that long after the copy, which came after the click and before the
      // toast: it is seen no sooner than the setting after the click, and within its slack.
      await selectRow(win, "Northwind Mail");
      const copyClicked = Date.now();
      await win.click("button", "Copy Password");
      await expectToast(win, "password copied to clipboard.");
      const copyAnswered = Date.now();
      const copied = peekClipboard();
      record.copied = { text: copied.text === generated ? "<the generated password>" : copied.text, hint: copied.hint };
      expect(copied.text).toBe(generated);
      expect(copied.hint).toBe("secret");
      const cleared = await watchUntilChanged(peekClipboard, (seen) => seen.text === generated, copyAnswered + 20_000 + CLEAR_SLACK_MS);
      record.clearedAfter20s = { ...cleared.value, seenAfterMs: cleared.seenAt - copyClicked };
      expect(cleared.value.text).not.toBe(generated);
      expect(cleared.seenAt - copyClicked).toBeGreaterThanOrEqual(20_000);

      // ---- Audit.
      await win.click("button", "Security Audit");
      await win.waitFor(".score-banner", { timeout: 20_000 });
      await win.click("button", "Vault Items");

      // ---- Settings: the clipboard setting, then a copy that clears after 10 s.
      await win.click("button", "Settings");
      await win.get("dialog", "Settings");
      await waitUntil(async () => (await win.button("10s")).enabled(), { message: "chips ready" });
      // The export right after creating already counts.
      const exportLine = () =>
        win.exec<string>(
          `return [...document.querySelectorAll(".caption")].find((c) => c.textContent.startsWith("Last backup export"))?.textContent ?? "";`,
        );
      record.lastExportAfterCreate = await exportLine();
      expect(record.lastExportAfterCreate).toMatch(/^Last backup export: .*\d{4}.*$/);
      await win.click("button", "10s");
      await waitUntil(
        async () => (await (await win.button("10s")).attribute("class"))?.includes("is-active") ?? false,
        { message: "10s active" },
      );
      await win.shot("settings");
      await win.click("button", "Done");
      await win.gone("dialog", "Settings");
      const againClicked = Date.now();
      await win.click("button", "Copy Password");
      await waitUntil(async () => peekClipboard().text === generated, { message: "copied again" });
      const againSeen = Date.now();
      const clearedAgain = await watchUntilChanged(peekClipboard, (seen) => seen.text === generated, againSeen + 10_000 + CLEAR_SLACK_MS);
      record.clearedAfter10s = { ...clearedAgain.value, seenAfterMs: clearedAgain.seenAt - againClicked };
      expect(clearedAgain.value.text).not.toBe(generated);
      expect(clearedAgain.seenAt - againClicked).toBeGreaterThanOrEqual(10_000);

      // ---- A new master password.
      await chord(win, Keys.Control, ",");
      await win.get("dialog", "Settings");
      await win.click("button", "Change master password…");
      await win.get("dialog", "Change Master Password");
      await win.fill("Current master password", FIRST_PASSWORD);
      await win.fill("New master password (min 12 chars)", NEW_PASSWORD);
      await win.fill("Confirm new master password", `${NEW_PASSWORD}?`);
      await win.click("button", "Re-encrypt & Save");
      await win.text("New passwords do not match.");
      await win.shot("settings-change-password");
      await win.fill("Confirm new master password", NEW_PASSWORD);
      await win.click("button", "Re-encrypt & Save");
      await expectToast(win, "Master password changed successfully.");
      await win.gone("dialog", "Change Master Password");
      await win.click("button", "Done");
      await win.gone("dialog", "Settings");

      // ---- Lock with Ctrl+L, unlock with the new password.
      await chord(win, Keys.Control, "l");
      const unlock = await win.field("Master password", { timeout: 20_000 });
      await followSystem();
      await unlock.type(NEW_PASSWORD + Keys.Enter);
      await win.button("Lock", { timeout: KDF_WAIT });
      await waitUntil(async () => (await rowTitles(win)).length === 2, { message: "items after unlock" });

      // ---- Export a backup from the settings; see the import dialog for it; the sheet.
      await win.click("button", "Settings");
      await win.get("dialog", "Settings");
      await win.click("button", "Export encrypted backup…");
      await answerFileDialog("Save Backup", laterBackup);
      await expectToast(win, "Encrypted backup exported successfully.");
      record.lastExport = await exportLine();
      await win.click("button", "Import backup…");
      await answerFileDialog("Open Backup", laterBackup);
      await win.get("dialog", "Import Backup");
      await win.text("later.tarvok-backup");
      await win.fill("Password for this backup", "not the backup password");
      await win.click("button", "Replace Vault");
      await win.text("Wrong backup password, or backup file is damaged.", { timeout: KDF_WAIT });
      await win.shot("settings-import");
      // Import Backup lies over Settings, which is hidden behind it; Tab stays in the top one.
      expect(
        await win.exec(`const at = (title) => document.querySelector('dialog[aria-label="' + title + '"]');
          const box = at("Import Backup").getBoundingClientRect();
          const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
          return [hit.closest("dialog")?.getAttribute("aria-label"), at("Settings").closest('[aria-hidden="true"]') !== null, at("Import Backup").closest('[aria-hidden="true"]') !== null];`),
      ).toEqual(["Import Backup", true, false]);
      // More presses than the dialog has controls, each way: the focus comes round again.
      for (const keys of [[Keys.Tab], [Keys.Shift, Keys.Tab]]) {
        const names: string[] = [];
        for (let step = 0; step < 8; step++) {
          await chord(win, ...keys);
          const focused = await win.focused();
          expect(focused.dialog, `${keys.length > 1 ? "Shift+" : ""}Tab ${step + 1}`).toBe("Import Backup");
          names.push(focused.name);
        }
        expect(names.slice(1)).toContain(names[0]);
      }
      await win.click("button", "Cancel");
      await win.gone("dialog", "Import Backup");
      expect(await win.focused()).toEqual({ name: "Import backup…", dialog: "Settings" });
      await win.click("button", "Done");
      await win.gone("dialog", "Settings");

      await chord(win, Keys.Control, "/");
      await win.get("dialog", "Keyboard Shortcuts");
      await win.shot("shortcuts-sheet");
      await win.click("button", "Close");
      await win.gone("dialog", "Keyboard Shortcuts");

      // ---- The theme pill, to be seen again after a restart.
      await win.click("button", "Settings");
      await win.click("button", "Porcelain (Light)");
      expect(await win.exec(`return [document.documentElement.dataset.theme, localStorage.getItem("theme")];`)).toEqual([
        "light",
        "light",
      ]);
      await win.click("button", "Done");
    } finally {
      await close();
    }

    // ---- Restart on the same data home: the theme is still light before anything is done.
    ({ win, close } = await launchOn(dataHome));
    try {
      await win.field("Master password");
      const theme = await win.exec(`return [document.documentElement.dataset.theme, localStorage.getItem("theme")];`);
      record.themeAfterRestart = theme;
      expect(theme).toEqual(["light", "light"]);
    } finally {
      await close();
    }

    // ---- A fresh data folder: restore the later backup with the new password.
    const freshHome = path.join(scratch, "fresh");
    mkdirSync(freshHome);
    ({ win, close } = await launchOn(freshHome));
    try {
      await win.setTheme("dark");
      await win.click("button", "Restore from .tarvok-backup");
      await answerFileDialog("Open Backup", laterBackup);
      await win.fill("Backup Master Password *", NEW_PASSWORD);
      await win.click("button", "Restore Vault");
      await win.button("Lock", { timeout: KDF_WAIT });
      await waitUntil(async () => (await rowTitles(win)).length === 2, { message: "restored items" });
      expect(await rowTitles(win)).toEqual(titles);
      await selectRow(win, "Northwind Mail");
      await win.waitFor(".totp-code");
      expect(existsSync(path.join(win.dataDir, "vault.bin"))).toBe(true);
    } finally {
      await close();
    }
  } finally {
    mkdirSync(SCREENS_DIR, { recursive: true });
    writeFileSync(path.join(SCREENS_DIR, "whole-flow-record.json"), JSON.stringify(record, null, 2) + "\n");
    // The last window's helper processes may still write their shader cache for a while after
    // it closed; what they leave in the temporary folder is not the test's business.
    try {
      rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
    } catch {
      // Left behind in the temporary folder.
    }
  }
});
