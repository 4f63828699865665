// A reply that moves the selection to another row, because its own left the list (an import
// that lacks it, a delete), brings the new selection on screen; falling to the first row takes
// the list to its top. A fallback that the search hides comes on screen once the search is
// cleared.
import path from "node:path";
import type { Page } from "@playwright/test";
import type { ItemInput, ItemSummary } from "../src/lib/api/types";
import { test, expect, DEFAULT_PASSWORD, type App, type Host, type Seed } from "./fixtures";

const login = (title: string): ItemInput => ({ kind: "password", title, username: `${title.toLowerCase().replace(/ /g, ".")}@example.com`, password: `pw-${title}-Xy7!` });
const numbered = (name: string, count: number) => Array.from({ length: count }, (_, n) => `${name} ${String(n + 1).padStart(3, "0")}`);

const list = (page: Page) => page.locator(".items-list");
const heading = (page: Page) => page.locator(".detail-heading");
const rowOf = (page: Page, item: ItemSummary) => page.locator(`.item-row[data-id="${item.id}"]`);
const search = (page: Page) => page.getByPlaceholder("Search vault… (Ctrl+K)");

// Rows that sort above the vault's own, and the vault's rows the backup keeps (ids and all).
const ASPENS = numbered("Aspen", 20);
const MAPLES = numbered("Maple", 100);

/** A backup of the Aspen and Maple rows; the vault then loses the Aspens and gains `extra`. */
async function vaultAndBackup(host: Host, seed: Seed, extra: string[]): Promise<string> {
  const backed = await seed.items([...ASPENS, ...MAPLES].map(login));
  const file = path.join(host.scratch, "aspens-and-maples.tarvok-backup");
  await host.dialog({ save: file });
  await host.call("export_backup");
  for (const item of backed.filter((item) => item.title.startsWith("Aspen"))) await host.call("delete_item", { id: item.id });
  await seed.items(extra.map(login));
  return file;
}

async function importBackup(app: App, host: Host, file: string): Promise<void> {
  const page = app.page;
  await page.getByTitle("Settings (Ctrl+,)").click();
  const settings = page.getByRole("dialog", { name: "Settings" });
  await expect(settings).toBeVisible();
  await host.dialog({ open: file });
  await settings.getByRole("button", { name: "Import backup…" }).click();
  const dialog = page.getByRole("dialog", { name: "Import Backup" });
  await dialog.getByLabel("Password for this backup").fill(DEFAULT_PASSWORD);
  await dialog.getByRole("button", { name: "Replace Vault" }).click();
  await expect(settings).toBeHidden({ timeout: 30_000 });
}

async function deleteSelected(page: Page): Promise<void> {
  await page.locator(".detail-pane").getByRole("button", { name: "Delete item" }).click();
  await page.getByRole("dialog", { name: "Delete Item" }).getByRole("button", { name: "Delete", exact: true }).click();
}

async function clickRow(page: Page, item: ItemSummary): Promise<void> {
  await rowOf(page, item).scrollIntoViewIfNeeded();
  await rowOf(page, item).click();
  await expect(heading(page)).toHaveText(item.title);
}

interface Road {
  /** Seeds the vault, opens it and selects the row the reply takes away; answers the list. */
  prepare(app: App, host: Host, seed: Seed): Promise<{ all: ItemSummary[]; act: () => Promise<void> }>;
  /** The title the selection falls to. */
  fallsTo: string;
}

const ROADS: Record<string, Road> = {
  "an import at the list's top, of a backup that lacks the selected row and whose rows sort above it": {
    fallsTo: "Aspen 001",
    async prepare(app, host, seed) {
      const file = await vaultAndBackup(host, seed, ["Mako 000"]);
      await app.open();
      const all = await host.call<ItemSummary[]>("list_items");
      await expect(heading(app.page)).toHaveText("Mako 000");
      return { all, act: () => importBackup(app, host, file) };
    },
  },
  "an import scrolled to the end, of a backup that lacks the selected row": {
    fallsTo: "Aspen 001",
    async prepare(app, host, seed) {
      const file = await vaultAndBackup(host, seed, ["Mako 000", "Maple Extra 000"]);
      await app.open();
      const all = await host.call<ItemSummary[]>("list_items");
      await expect(heading(app.page)).toHaveText("Mako 000");
      await clickRow(app.page, all.at(-1)!);
      return { all, act: () => importBackup(app, host, file) };
    },
  },
  "a delete of the selected row in the middle of the list": {
    fallsTo: "Maple 001",
    async prepare(app, host, seed) {
      const all = await seed.items(MAPLES.map(login));
      await app.open();
      await expect(heading(app.page)).toHaveText("Maple 001");
      await clickRow(app.page, all[60]);
      return { all, act: () => deleteSelected(app.page) };
    },
  },
  "a delete of the selected row while the search hides the first row, then the search cleared": {
    fallsTo: "Maple 001",
    async prepare(app, host, seed) {
      const all = await seed.items(MAPLES.map(login));
      await app.open();
      await expect(heading(app.page)).toHaveText("Maple 001");
      await search(app.page).fill("maple 07");
      await clickRow(app.page, all[74]);
      return {
        all,
        act: async () => {
          await deleteSelected(app.page);
          await expect(heading(app.page)).toHaveText("Maple 001");
          // The matches left stay where they were meanwhile.
          await expect(rowOf(app.page, all[73])).toBeInViewport();
          await app.page.locator(".top-bar .clear-search-btn").click();
        },
      };
    },
  },
};

test.describe("a selection that a reply moved is on screen", () => {
  for (const [name, road] of Object.entries(ROADS)) {
    test(name, async ({ app, host, seed }) => {
      const page = app.page;
      const { act } = await road.prepare(app, host, seed);
      await act();
      await expect(heading(page)).toHaveText(road.fallsTo, { timeout: 30_000 });
      const selected = page.getByRole("option", { selected: true });
      await expect(selected).toHaveAccessibleName(new RegExp(`^${road.fallsTo},`));
      // The first row: the list at its top, with the row wholly on screen.
      await expect.poll(() => list(page).evaluate((el) => el.scrollTop)).toBe(0);
      await expect(selected).toBeInViewport({ ratio: 1 });
    });
  }
});
