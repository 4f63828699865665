// The window-wide keys of the unlocked screen and the shortcuts sheet.
import type { Page } from "@playwright/test";
import type { ItemInput } from "../src/lib/api/types";
import { test, expect, type App } from "./fixtures";
import { SHORTCUT_ROWS } from "../src/test-support/shortcut-rows";

const login = (title: string, user: string): ItemInput => ({
  kind: "password",
  title,
  username: user,
  password: `pw-${title}-Xy7!q`,
});

const ITEMS = [login("Alpha Mail", "alpha@example.com"), login("Bravo Bank", "bravo"), login("Charlie Shop", "charlie")];

const rows = (page: Page) => page.getByRole("option");
const selectedRow = (page: Page) => page.getByRole("option", { selected: true });
const search = (page: Page) => page.getByRole("textbox", { name: "Search vault" });
const editor = (page: Page) => page.locator("form.edit-pane-form");
const detail = (page: Page) => page.getByRole("region", { name: "Item details" });
const dialog = (page: Page, name: string) => page.getByRole("dialog", { name });

async function openBrowser(app: App) {
  await app.open();
  await expect(rows(app.page)).toHaveCount(3);
  await expect(detail(app.page)).toContainText("Alpha Mail");
}

/** Takes the focus off every control, as after a click on the page's background. */
const blur = (page: Page) => page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());

test.beforeEach(async ({ seed }) => {
  await seed.items(ITEMS);
});

test.describe("keys that act everywhere", () => {
  test("Ctrl+K from the editor focuses the search with its text selected; Shift+Ctrl+K too", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await search(page).fill("mail");
    await blur(page);
    await page.keyboard.press("e");
    await expect(editor(page)).toBeVisible();
    for (const combo of ["Control+k", "Control+Shift+K", "Meta+k"]) {
      await page.locator("#form-title").focus();
      await page.keyboard.press(combo);
      await expect(search(page)).toBeFocused();
      expect(
        await search(page).evaluate((input: HTMLInputElement) => [input.selectionStart, input.selectionEnd]),
      ).toEqual([0, 4]);
    }
  });

  test("Ctrl+N in the audit view leaves it for the New Item dialog", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await page.getByRole("button", { name: "Security Audit", exact: true }).click();
    await expect(page.locator(".audit-dashboard")).toBeVisible();
    await page.keyboard.press("Control+n");
    await expect(dialog(page, "New Item")).toBeVisible();
    await expect(page.locator(".audit-dashboard")).toHaveCount(0);
  });

  test("Ctrl+L while editing locks at once and the edit is gone", async ({ app, host }) => {
    await openBrowser(app);
    const page = app.page;
    await blur(page);
    await page.keyboard.press("e");
    await page.locator("#form-title").fill("Unsaved title");
    await page.keyboard.press("Control+l");
    await expect(page.getByRole("listbox", { name: "Vault items" })).toHaveCount(0);
    expect(await host.call("vault_status")).toEqual({ exists: true, unlocked: false });
    expect(app.calls("save_item")).toEqual([]);
  });

  test("Enter on the focused Lock button presses it", async ({ app, host }) => {
    await openBrowser(app);
    const page = app.page;
    await page.getByTitle("Lock vault (Ctrl+L)").focus();
    await page.keyboard.press("Enter");
    await expect(page.getByRole("listbox", { name: "Vault items" })).toHaveCount(0);
    expect(await host.call("vault_status")).toEqual({ exists: true, unlocked: false });
  });

  test("Ctrl+S saves the open editor once, through the form's own checks", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await blur(page);
    await page.keyboard.press("e");
    await page.locator("#form-title").fill("Alpha Mail Renamed");
    await page.keyboard.press("Control+s");
    await expect(page.locator(".toast-text")).toHaveText("Item saved.");
    await expect(editor(page)).toHaveCount(0);
    expect(app.calls("save_item")).toHaveLength(1);
    await expect(detail(page)).toContainText("Alpha Mail Renamed");

    // An empty required title: the form refuses before anything is sent.
    await blur(page);
    await page.keyboard.press("e");
    await page.locator("#form-title").fill("");
    await page.keyboard.press("Control+s");
    await expect(editor(page)).toBeVisible();
    expect(app.calls("save_item")).toHaveLength(1);
  });
  // The sheet lists Ctrl/Cmd+S, so users try it there: behind a dialog the key is spent.
  for (const [name, open] of [["Settings", "Control+,"], ["Keyboard Shortcuts", "Control+/"]] as const) {
    test(`Ctrl+S behind ${name} saves nothing and leaves the editor as it was`, async ({ app }) => {
      await openBrowser(app);
      const page = app.page;
      await blur(page);
      await page.keyboard.press("e");
      await page.locator("#form-title").fill("Alpha Mail Renamed");
      await page.keyboard.press(open);
      await expect(dialog(page, name)).toBeVisible();
      // Whether the web view was left to act on the key itself (a listener after the handler's).
      await page.evaluate(() => {
        const seen: boolean[] = [];
        (window as unknown as { saveKeys: boolean[] }).saveKeys = seen;
        window.addEventListener("keydown", (event) => {
          if (event.key === "s") seen.push(event.defaultPrevented);
        });
      });
      await page.keyboard.press("Control+s");
      await page.keyboard.press("Meta+s");
      await expect.poll(() => page.evaluate(() => (window as unknown as { saveKeys: boolean[] }).saveKeys)).toEqual([true, true]);
      await expect(dialog(page, name)).toBeVisible();
      await page.keyboard.press("Escape");
      await expect(dialog(page, name)).toBeHidden();
      expect(app.calls("save_item")).toEqual([]);
      await expect(page.locator(".toast")).toHaveCount(0);
      await expect(page.locator("#form-title")).toHaveValue("Alpha Mail Renamed");
      // In front again, the key saves.
      await page.keyboard.press("Control+s");
      await expect(page.locator(".toast-text")).toHaveText("Item saved.");
      expect(app.calls("save_item")).toHaveLength(1);
    });
  }
});

test.describe("Esc", () => {
  test("clears the search, then does nothing", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await search(page).fill("bank");
    await expect(rows(page)).toHaveCount(1);
    await search(page).press("Escape");
    await expect(search(page)).toHaveValue("");
    await expect(rows(page)).toHaveCount(3);
    await search(page).press("Escape");
    await expect(search(page)).toHaveValue("");
  });

  test("closes the editor when clean and asks when dirty", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await blur(page);
    await page.keyboard.press("e");
    await expect(editor(page)).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(editor(page)).toHaveCount(0);
    await blur(page);
    await page.keyboard.press("e");
    await page.locator("#form-title").fill("Changed");
    await page.keyboard.press("Escape");
    await expect(dialog(page, "Discard Changes?")).toBeVisible();
  });

  test("closes only the dialog over the editor, once", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await blur(page);
    await page.keyboard.press("e");
    await page.keyboard.press("Control+n");
    await expect(dialog(page, "New Item")).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(dialog(page, "New Item")).toBeHidden();
    await expect(editor(page)).toBeVisible();
  });
});

test.describe("list keys", () => {
  test("arrows, Home and End move through the list as shown", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await blur(page);
    // [key, title of the selected row afterwards]
    const table: [string, string][] = [
      ["ArrowDown", "Bravo Bank"],
      ["ArrowDown", "Charlie Shop"],
      ["ArrowDown", "Charlie Shop"],
      ["Home", "Alpha Mail"],
      ["ArrowUp", "Alpha Mail"],
      ["End", "Charlie Shop"],
      ["ArrowUp", "Bravo Bank"],
    ];
    for (const [key, title] of table) {
      await page.keyboard.press(key);
      await expect(selectedRow(page)).toContainText(title);
      await expect(detail(page)).toContainText(title);
    }
  });

  test("with the selected row hidden by the search, ArrowDown takes the first result; not from the search field", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await search(page).fill("shop");
    await expect(rows(page)).toHaveCount(1);
    await search(page).press("ArrowDown");
    await expect(detail(page)).toContainText("Alpha Mail");
    await blur(page);
    await page.keyboard.press("ArrowDown");
    await expect(selectedRow(page)).toContainText("Charlie Shop");
    await expect(detail(page)).toContainText("Charlie Shop");
  });

  test("E and Enter edit the shown item; E before its detail arrived does nothing", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await blur(page);
    await page.keyboard.press("Enter");
    await expect(editor(page)).toBeVisible();
    await expect(page.locator("#form-title")).toHaveValue("Alpha Mail");
    await page.keyboard.press("Escape");

    const gate = app.gate("get_item");
    await rows(page).nth(1).click();
    await expect.poll(() => gate.count()).toBe(1);
    await page.keyboard.press("e");
    await page.keyboard.press("Enter");
    await expect(editor(page)).toHaveCount(0);
    gate.releaseAll();
    await expect(detail(page)).toContainText("Bravo Bank");
    // The focused row is the selection now: Enter edits it.
    await expect(rows(page).nth(1)).toBeFocused();
    await page.keyboard.press("Enter");
    await expect(page.locator("#form-title")).toHaveValue("Bravo Bank");
  });

  test("Delete asks about the shown item", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    await blur(page);
    await page.keyboard.press("ArrowDown");
    await expect(detail(page)).toContainText("Bravo Bank");
    await page.keyboard.press("Delete");
    await expect(dialog(page, "Delete Item")).toBeVisible();
    await dialog(page, "Delete Item").getByRole("button", { name: "Delete", exact: true }).click();
    await expect(rows(page)).toHaveCount(2);
    await expect(page.getByRole("listbox", { name: "Vault items" })).not.toContainText("Bravo Bank");
  });

  test("no list key acts behind an open dialog, sheet or overlay", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    const escape = () => page.keyboard.press("Escape");
    const layersTable: [string, () => Promise<void>, string, () => Promise<void>][] = [
      ["Delete Item", () => page.keyboard.press("Delete"), "Delete Item", escape],
      ["New Item", () => page.keyboard.press("Control+n"), "New Item", escape],
      ["Settings", () => page.keyboard.press("Control+,"), "Settings", escape],
      ["Keyboard Shortcuts", () => page.keyboard.press("Control+/"), "Keyboard Shortcuts", escape],
      // The set-up overlay closes only on Cancel (and on success).
      [
        "TOTP set-up",
        () => page.getByRole("button", { name: "Set Up 2FA" }).click(),
        "Configure Two-Factor Authenticator (TOTP)",
        () => page.getByRole("button", { name: "Cancel" }).click(),
      ],
    ];
    for (const [name, openLayer, dialogName, closeLayer] of layersTable) {
      await blur(page);
      await openLayer();
      const layer = dialog(page, dialogName);
      await expect(layer, name).toBeVisible();
      for (const key of ["ArrowDown", "End", "Home", "Delete", "e"]) await page.keyboard.press(key);
      // Seen through the page's hiding from assistive technology behind a dialog.
      await expect(page.locator(".item-row").and(page.getByRole("option", { selected: true, includeHidden: true })), name).toContainText("Alpha Mail");
      await expect(editor(page), name).toHaveCount(0);
      await expect(page.getByRole("dialog", { name: "Delete Item", includeHidden: true }), name).toBeVisible({ visible: name === "Delete Item" });
      await closeLayer();
      await expect(layer, name).toBeHidden();
    }
  });
});

// One Esc acts once, on the topmost open layer: a layer under a dialog never takes it, and once
// a dialog or the generator took it the window-wide handler (cancel the edit, clear the search)
// does nothing more.
test.describe("Esc with layers stacked", () => {
  const SETUP = "Configure Two-Factor Authenticator (TOTP)";
  const generator = (page: Page) => dialog(page, "Password Generator");
  const totpInput = (page: Page) => page.getByLabel("TOTP Key or URI");

  async function openSetup(page: Page) {
    await page.getByRole("button", { name: "Set Up 2FA" }).click();
    await totpInput(page).fill("JBSWY3DPEHPK3PXP");
  }

  async function openGenerator(page: Page) {
    await blur(page);
    await page.keyboard.press("e");
    await expect(editor(page)).toBeVisible();
    await page.getByRole("button", { name: "Generate" }).click();
    await expect(generator(page)).toBeVisible();
  }

  async function editClean(page: Page) {
    await blur(page);
    await page.keyboard.press("e");
    await expect(editor(page)).toBeVisible();
  }

  const STACKS: {
    name: string;
    build: (page: Page) => Promise<void>;
    closes: string | null;
    stays: string[];
    after: (page: Page) => Promise<void>;
  }[] = [
    {
      name: "set-up overlay under Settings: Settings closes, the overlay keeps its input",
      build: async (page) => {
        await openSetup(page);
        await page.keyboard.press("Control+,");
      },
      closes: "Settings",
      stays: [SETUP],
      after: async (page) => expect(totpInput(page)).toHaveValue("JBSWY3DPEHPK3PXP"),
    },
    {
      name: "generator under New Item: New Item closes, the generator and the editor stay",
      build: async (page) => {
        await openGenerator(page);
        await page.keyboard.press("Control+n");
        await blur(page); // the focus falls back to the page, outside every dialog
      },
      closes: "New Item",
      stays: ["Password Generator"],
      after: async (page) => expect(editor(page)).toBeVisible(),
    },
    {
      name: "generator under the shortcuts sheet: the sheet closes, the generator and the editor stay",
      build: async (page) => {
        await openGenerator(page);
        await page.keyboard.press("Control+/");
        await blur(page);
      },
      closes: "Keyboard Shortcuts",
      stays: ["Password Generator"],
      after: async (page) => expect(editor(page)).toBeVisible(),
    },
    {
      name: "a dialog alone over a clean editor: the dialog closes, the editor stays open",
      build: async (page) => {
        await editClean(page);
        await page.keyboard.press("Control+/");
      },
      closes: "Keyboard Shortcuts",
      stays: [],
      after: async (page) => expect(editor(page)).toBeVisible(),
    },
    {
      name: "the generator alone: it closes, the clean editor stays open",
      build: openGenerator,
      closes: "Password Generator",
      stays: [],
      after: async (page) => expect(editor(page)).toBeVisible(),
    },
    {
      name: "the set-up overlay alone: nothing closes, the search keeps its text",
      build: async (page) => {
        await search(page).fill("Alpha");
        await openSetup(page);
      },
      closes: null,
      stays: [SETUP],
      after: async (page) => {
        await expect(search(page)).toHaveValue("Alpha");
        await expect(totpInput(page)).toHaveValue("JBSWY3DPEHPK3PXP");
      },
    },
  ];

  for (const stack of STACKS) {
    test(stack.name, async ({ app }) => {
      await openBrowser(app);
      const page = app.page;
      await stack.build(page);
      // The layers beneath a dialog are hidden from assistive technology, not from sight.
      for (const name of [stack.closes, ...stack.stays]) if (name) await expect(page.getByRole("dialog", { name, includeHidden: true })).toBeVisible();
      await page.keyboard.press("Escape");
      if (stack.closes) await expect(dialog(page, stack.closes)).toBeHidden();
      for (const name of stack.stays) await expect(dialog(page, name)).toBeVisible();
      await stack.after(page);
    });
  }
});

const SHORTCUTS = SHORTCUT_ROWS;

test.describe("the shortcuts sheet", () => {
  test("lists the ten shortcuts in order; Close and Esc close it", async ({ app }) => {
    await openBrowser(app);
    const page = app.page;
    const sheet = dialog(page, "Keyboard Shortcuts");
    const openers: [string, () => Promise<void>][] = [
      ["toolbar", () => page.getByRole("button", { name: "Keyboard shortcuts" }).click()],
      ["Ctrl+/", () => page.keyboard.press("Control+/")],
    ];
    const closers: [string, () => Promise<void>][] = [
      ["Close", () => sheet.getByRole("button", { name: "Close" }).click()],
      ["Esc", () => page.keyboard.press("Escape")],
    ];
    for (const [i, [how, open]] of openers.entries()) {
      await open();
      await expect(sheet, how).toBeVisible();
      // Retrying assertions: a one-shot read can land between the sheet's first frame and its rows.
      await expect(sheet.locator(".shortcut-row .sc-desc"), how).toHaveText(SHORTCUTS.map(([desc]) => desc));
      await expect(sheet.locator(".shortcut-row kbd.sc-key"), how).toHaveText(SHORTCUTS.map(([, key]) => key));
      await closers[i][1]();
      await expect(sheet, closers[i][0]).toBeHidden();
    }
  });
});
