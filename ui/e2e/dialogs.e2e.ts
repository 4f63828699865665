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

/**
 * The live regions assistive technology hears now, each by its text: Chromium's own tree, where
 * a node under aria-hidden is ignored. The aria snapshot shows no live regions, hence this.
 */
async function heardLiveRegions(page: Page): Promise<string[]> {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { nodes } = (await cdp.send("Accessibility.getFullAXTree")) as {
      nodes: { nodeId: string; ignored: boolean; childIds?: string[]; role?: { value: string }; name?: { value: string }; properties?: { name: string; value: { value: unknown } }[] }[];
    };
    const byId = new Map(nodes.map((node) => [node.nodeId, node]));
    const prop = (node: (typeof nodes)[number], name: string) => node.properties?.find((p) => p.name === name)?.value.value;
    const text = (node: (typeof nodes)[number]): string =>
      node.role?.value === "StaticText" ? String(node.name?.value ?? "") : (node.childIds ?? []).map((id) => byId.get(id)).map((child) => (child ? text(child) : "")).join("");
    // A region's root is the node whose own aria-live set it; its descendants carry "live" too.
    return nodes
      .filter((node) => !node.ignored && (prop(node, "live") === "polite" || prop(node, "live") === "assertive"))
      .filter((node) => prop(node, "root") === undefined || prop(node, "root") === node.nodeId)
      .map((node) => text(node).trim())
      .filter((region) => region !== "");
  } finally {
    await cdp.detach();
  }
}

// Each road opens a dialog and raises a message under it: [dialog, how it opens, what raises
// the message, the message, how the dialog closes].
const UNDER_A_DIALOG: [string, (app: App) => Promise<void>, (app: App) => Promise<void>, string, string][] = [
  [
    "Delete Item",
    async ({ page }) => page.keyboard.press("Delete"),
    async (app) => {
      app.answer("delete_item", { err: { code: "Io", message: "The disk is full." } });
      await dialog(app.page, "Delete Item").getByRole("button", { name: "Delete", exact: true }).click();
    },
    "The disk is full.",
    "Cancel",
  ],
  [
    "Settings",
    async ({ page }) => {
      await page.keyboard.press("Control+,");
      await expect(dialog(page, "Settings").getByRole("button", { name: "1m", exact: true })).toBeEnabled();
    },
    async (app) => {
      app.answer("set_settings", { err: { code: "Io", message: "No space left on device" } });
      await dialog(app.page, "Settings").getByRole("button", { name: "30m", exact: true }).click();
    },
    "No space left on device",
    "Done",
  ],
];

for (const [name, open, raise, message, closeWith] of UNDER_A_DIALOG) {
  test(`a message raised under ${name} is heard once while it is open, the page behind still hidden`, async ({ app, seed }) => {
    await openList(app, seed);
    const page = app.page;
    await open(app);
    const shown = dialog(page, name);
    await expect(shown).toBeVisible();
    await raise(app);
    // The toast keeps its place beneath the dialog.
    await expect(page.locator(".toast-error .toast-text")).toHaveText(message);
    await expect(shown).toBeVisible();
    const tree = await page.locator("body").ariaSnapshot();
    expect(tree).toContain(`- status: ${message}`);
    expect(tree).toContain(`- dialog "${name}"`);
    expect(tree).not.toContain("Vault items");
    expect(tree).not.toContain("Dismiss message");
    expect(await heardLiveRegions(page)).toEqual([message]);

    await shown.getByRole("button", { name: closeWith, exact: true }).click();
    await expect(shown).toBeHidden();
    await expect(page.getByRole("listbox", { name: "Vault items" })).toBeVisible();
    // Back in the tree the toast is seen, and still the message is said by one region only.
    await expect(page.getByRole("button", { name: "Dismiss message" })).toBeVisible();
    expect(await heardLiveRegions(page)).toEqual([message]);
    await page.getByRole("button", { name: "Dismiss message" }).click();
    await expect(page.locator(".toast")).toHaveCount(0);
  });
}
