// editor-steps.ts — the steps the editor's browser tests share: open an item, the New Item
// dialog and the editor, and read what the page sent to save_item.
import type { Locator, Page } from "@playwright/test";
import type { ItemDetail, ItemInput } from "../src/lib/api/types";
import { expect, type App } from "./fixtures";

export const editor = (page: Page) => page.locator("form.edit-pane-form");
export const heading = (page: Page) => page.locator(".detail-heading");
export const toast = (page: Page) => page.locator(".toast .toast-text");
export const banner = (page: Page) => editor(page).locator(".error-banner");
export const saveButton = (page: Page) => editor(page).getByRole("button", { name: "Save (Ctrl+S)" });
export const discardDialog = (page: Page) => page.getByRole("dialog", { name: "Discard Changes?" });
export const newItemDialog = (page: Page) => page.getByRole("dialog", { name: "New Item" });
export const customFieldDialog = (page: Page) => page.getByRole("dialog", { name: "Add Custom Field" });
export const row = (page: Page, title: string) => page.locator(".item-row", { hasText: title });

export async function openItem(page: Page, title: string): Promise<void> {
  await row(page, title).click();
  await expect(page.locator(".detail-pane .detail-heading")).toHaveText(title);
}

export async function editItem(page: Page, title: string): Promise<void> {
  await openItem(page, title);
  await page.locator(".detail-pane").getByRole("button", { name: "Edit", exact: true }).click();
  await expect(editor(page)).toBeVisible();
}

export async function openNewItem(page: Page): Promise<void> {
  await page.getByRole("button", { name: "New", exact: true }).click();
  await expect(newItemDialog(page)).toBeVisible();
}

/** A card of the New Item dialog, standard or template, by its title. */
export async function chooseCard(page: Page, name: string): Promise<void> {
  await newItemDialog(page).locator(".type-card, .template-card", { hasText: name }).first().click();
}

export async function startNew(page: Page, card: string): Promise<void> {
  await openNewItem(page);
  await chooseCard(page, card);
  await expect(editor(page)).toBeVisible();
}

/** The field control of a secret's field by its label text (without the required mark). */
export function fieldControl(page: Page, label: string): Locator {
  return editor(page).getByLabel(new RegExp(`^${escapeRegExp(label)}( \\*)?\\s*$`));
}

export function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export async function addCustomField(page: Page, label: string, kind = "Single-line Text"): Promise<void> {
  await editor(page).getByRole("button", { name: "Add Custom Field" }).click();
  const dialog = customFieldDialog(page);
  await expect(dialog).toBeVisible();
  await dialog.getByLabel("Field Label *").fill(label);
  await dialog.getByLabel("Field Type").selectOption({ label: kind });
  await dialog.getByRole("button", { name: "Add Field" }).click();
}

/** The item of the last save_item the page sent. */
export function lastSaved(app: App): ItemInput {
  const calls = app.calls("save_item");
  expect(calls.length).toBeGreaterThan(0);
  return calls[calls.length - 1].args.item as ItemInput;
}

export async function saveAndWait(page: Page): Promise<void> {
  await saveButton(page).click();
  await expect(toast(page)).toHaveText("Item saved.");
  await expect(editor(page)).toHaveCount(0);
}

export type Detail = ItemDetail;
