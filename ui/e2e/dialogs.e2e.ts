// The dialogs' modal behaviour: the focus held inside the topmost dialog and given back on
// closing, a backdrop that takes the pointer and does nothing, dialogs stacked in opening order
// over the toast, and the page behind hidden from assistive technology while one is open.
import type { Page } from "@playwright/test";
import type { ItemInput } from "../src/lib/api/types";
import { test, expect, type App, type Seed } from "./fixtures";

const login = (title: string): ItemInput => ({ kind: "password", title, username: `${title.toLowerCase()}@example.com`, password: `pw-${title}-Xy7!` });

const rows = (page: Page) => page.getByRole("listbox", { name: "Vault items" }).getByRole("option");
const dialog = (page: Page, name: string) => page.getByRole("dialog", { name });
/** What the pointer meets at (x, y): a backdrop, the title of the dialog it lies in, or the element's class. */
const hitAt = (page: Page, x: number, y: number) =>
  page.evaluate(([x, y]) => {
    const hit = document.elementFromPoint(x, y);
    if (hit?.classList.contains("dialog-backdrop")) return "backdrop";
    return hit?.closest("dialog")?.getAttribute("aria-label") ?? hit?.className ?? null;
  }, [x, y] as const);

async function openList(app: App, seed: Seed) {
  await seed.items([login("Alpha"), login("Bravo"), login("Charlie")]);
  await app.open();
  await expect(rows(app.page)).toHaveCount(3);
  await rows(app.page).first().click();
  await expect(rows(app.page).first()).toHaveAttribute("aria-selected", "true");
}

test("Tab and Shift+Tab wrap inside the open dialog and never reach the page behind", async ({ app, seed }) => {
  await openList(app, seed);
  const page = app.page;
  await page.keyboard.press("Delete");
  const del = dialog(page, "Delete Item");
  await expect(del).toBeVisible();
  const cancel = del.getByRole("button", { name: "Cancel" });
  const confirm = del.getByRole("button", { name: "Delete", exact: true });
  await expect(cancel).toBeFocused();
  for (const [key, next] of [["Tab", confirm], ["Tab", cancel], ["Shift+Tab", confirm], ["Shift+Tab", cancel]] as const) {
    await page.keyboard.press(key);
    await expect(next, `after ${key}`).toBeFocused();
  }
  // A shortcut that moves the focus elsewhere leaves it in the dialog.
  await page.keyboard.press("Control+k");
  await expect(cancel).toBeFocused();
});

test("a pointer on the backdrop does nothing, and nothing behind it takes the pointer", async ({ app, seed }) => {
  await openList(app, seed);
  const page = app.page;
  const third = await rows(page).nth(2).boundingBox();
  await page.keyboard.press("Delete");
  const del = dialog(page, "Delete Item");
  await expect(del.getByRole("button", { name: "Cancel" })).toBeFocused();
  if (!third) throw new Error("the third row has no box");
  const [x, y] = [third.x + 10, third.y + third.height / 2];
  expect(await hitAt(page, x, y)).toBe("backdrop");
  await page.mouse.move(x, y);
  await page.mouse.click(x, y);
  await page.mouse.click(4, 4);
  await expect(del).toBeVisible();
  await expect(del.getByRole("button", { name: "Cancel" })).toBeFocused();
  await del.getByRole("button", { name: "Cancel" }).click();
  await expect(del).toBeHidden();
  await expect(rows(page).first()).toHaveAttribute("aria-selected", "true");
  await expect(rows(page).nth(2)).toHaveAttribute("aria-selected", "false");
});

test("the focus goes into a dialog on opening and back to where it was on closing", async ({ app, seed }) => {
  await openList(app, seed);
  const page = app.page;
  // From the list row, by key: New Item's first card, then the row again.
  await expect(rows(page).first()).toBeFocused();
  await page.keyboard.press("Control+n");
  await expect(dialog(page, "New Item").getByRole("button", { name: /^Password/ })).toBeFocused();
  await page.keyboard.press("Escape");
  await expect(dialog(page, "New Item")).toBeHidden();
  await expect(rows(page).first()).toBeFocused();
  // From a button, by click: Settings, then its button again.
  const settingsButton = page.getByTitle("Settings (Ctrl+,)");
  await settingsButton.click();
  const settings = dialog(page, "Settings");
  await expect(settings).toBeVisible();
  await expect.poll(() => page.evaluate(() => document.activeElement?.closest("dialog")?.getAttribute("aria-label"))).toBe("Settings");
  await page.keyboard.press("Escape");
  await expect(settings).toBeHidden();
  await expect(settingsButton).toBeFocused();
});

test("a dialog opened over another lies above it, and both above the toast, which closes only after them", async ({ app, seed }) => {
  await openList(app, seed);
  const page = app.page;
  app.answer("get_item", { err: { code: "Io", message: "The disk could not be read." } });
  await rows(page).nth(1).click();
  const toast = page.locator(".toast");
  await expect(toast).toContainText("The disk could not be read.");
  app.answer("get_item", undefined);
  await page.getByTitle("Settings (Ctrl+,)").click();
  const settings = dialog(page, "Settings");
  await expect(settings.getByRole("button", { name: "1m", exact: true })).toBeEnabled();
  const settingsBox = await settings.boundingBox();
  await settings.getByRole("button", { name: "Change master password…" }).click();
  const change = page.getByRole("dialog", { name: "Change Master Password" });
  await expect(change).toBeVisible();
  const changeBox = await change.boundingBox();
  const dismiss = await page.locator(".toast-close").boundingBox();
  if (!settingsBox || !changeBox || !dismiss) throw new Error("a box is missing");
  // Settings reaches below the smaller dialog: the pointer there meets the top backdrop.
  expect(settingsBox.y + settingsBox.height).toBeGreaterThan(changeBox.y + changeBox.height + 4);
  expect(await hitAt(page, changeBox.x + changeBox.width / 2, changeBox.y + changeBox.height / 2)).toBe("Change Master Password");
  expect(await hitAt(page, settingsBox.x + 8, settingsBox.y + settingsBox.height - 4)).toBe("backdrop");
  const [dx, dy] = [dismiss.x + dismiss.width / 2, dismiss.y + dismiss.height / 2];
  expect(await hitAt(page, dx, dy)).toBe("backdrop");
  await page.mouse.click(dx, dy);
  await expect(toast).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(change).toBeHidden();
  await expect(settings).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(settings).toBeHidden();
  await page.mouse.click(dx, dy);
  await expect(toast).toBeHidden();
});

test("the dialog is announced as modal and the page behind is hidden until the last dialog closes", async ({ app, seed }) => {
  await openList(app, seed);
  const page = app.page;
  const list = page.getByRole("listbox", { name: "Vault items" });
  await page.getByTitle("Settings (Ctrl+,)").click();
  const settings = dialog(page, "Settings");
  await expect(settings).toHaveAttribute("aria-modal", "true");
  await expect(list).toHaveCount(0);
  await settings.getByRole("button", { name: "Change master password…" }).click();
  const change = dialog(page, "Change Master Password");
  await expect(change).toHaveAttribute("aria-modal", "true");
  await expect(settings).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(change).toHaveCount(0);
  await expect(settings).toBeVisible();
  await expect(list).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(settings).toHaveCount(0);
  await expect(list).toBeVisible();
});
