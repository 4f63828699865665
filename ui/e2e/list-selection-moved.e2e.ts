// A reply that moves the selection to another row, because its own left the list (an import
// that lacks it, a delete), brings the new selection on screen; falling to the first row takes
// the list to its top. A fallback that the search hides comes on screen once the search is
// cleared.
import path from "node:path";
import type { Page } from "@playwright/test";
import type { ItemInput, ItemSummary } from "../src/lib/api/types";
import { test, expect, DEFAULT_PASSWORD, type App, type Host, type Seed } from "./fixtures";
import { isOneRun, stopWatchingFrames, watchFrames, type Frame, type Watched } from "./frame-watch";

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

// A search after the list moved, typed key by key: its first match lies far down from the
// list's top (more rows go above it than a narrowing hides at once), the rest within a screen
// of it. From the keystroke on, every frame shows the matches alone: none of the rows that go
// above the first match, which the later steps hide.
const ROWS = 2000;
const MARK = "zmark";
const rowTitle = (n: number) => `Row ${String(n).padStart(4, "0")}${n === 800 || n === ROWS - 3 ? ` ${MARK}` : ""}`;

interface SearchRoad {
  /** From the settled list, with the first row selected: where the last reply left the list. */
  before(page: Page, all: ItemSummary[]): Promise<void>;
}

const SEARCH_ROADS: Record<string, SearchRoad> = {
  "End, then the last row deleted through its confirmation": {
    async before(page, all) {
      await page.keyboard.press("End");
      await expect(heading(page)).toHaveText(all.at(-1)!.title);
      await page.keyboard.press("Delete");
      await page.getByRole("dialog", { name: "Delete Item" }).getByRole("button", { name: "Delete", exact: true }).click();
      await expect(heading(page)).toHaveText(all[0].title, { timeout: 30_000 });
    },
  },
  "a row on screen in the middle deleted": {
    async before(page, all) {
      await clickRow(page, all[1400]);
      await deleteSelected(page);
      await expect(heading(page)).toHaveText(all[0].title, { timeout: 30_000 });
    },
  },
};

/** Waits until every row is built, the rows shown are `ids`, and both have stood for ten frames. */
const listSettled = (page: Page, ids: string[], total: number) =>
  list(page).evaluate(
    (el, { ids, total }) =>
      new Promise<void>((done) => {
        const want = ids.join(" ");
        let still = 0;
        const look = () => {
          const rows = el.querySelectorAll<HTMLElement>(".item-row");
          const shown = [...el.querySelectorAll<HTMLElement>(".item-row:not([hidden])")].map((row) => row.dataset.id).join(" ");
          still = rows.length === total && shown === want ? still + 1 : 0;
          if (still >= 10) done();
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
    { ids, total },
  );

test.describe("a search after a reply moved the list shows its matches alone from the keystroke on", () => {
  for (const [name, road] of Object.entries(SEARCH_ROADS)) {
    test(`${name}: every frame one run of the matches`, async ({ app, host, seed }) => {
      test.setTimeout(90_000);
      const page = app.page;
      const seeded = await seed.items(Array.from({ length: ROWS }, (_, n) => login(rowTitle(n))));
      await app.open();
      await expect(heading(page)).toHaveText(seeded[0].title);
      await listSettled(page, seeded.map((item) => item.id), seeded.length);
      await road.before(page, seeded);
      const all = await host.call<ItemSummary[]>("list_items");
      await listSettled(page, all.map((item) => item.id), all.length);

      await search(page).click();
      const watched: Watched = await page.evaluate(watchFrames, "input");
      await page.keyboard.type(MARK);
      const matches = all.filter((item) => item.title.includes(MARK)).map((item) => item.id);
      expect(matches).toHaveLength(2);
      await listSettled(page, matches, all.length);
      const seen: Frame[] = await page.evaluate(stopWatchingFrames);
      const titleOf = new Map(all.map((item) => [item.id, item.title]));
      const at = new Map(matches.map((id, n) => [id, n]));
      const broken = seen.flatMap((frame, n) => (isOneRun(frame, at) ? [] : [`frame ${n}: ${frame.ids.map((id) => titleOf.get(id)).join(" | ")}`]));
      expect(broken.length === 0 ? [] : [`${broken.length} of ${seen.length} frames`, ...broken.slice(0, 3)], `the screen under the anchor ${titleOf.get(watched.anchor)}`).toEqual([]);
    });
  }
});
