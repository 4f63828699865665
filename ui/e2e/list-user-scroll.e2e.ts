// A scroll the user starts while the list is still being built runs to its end, and the rows
// built afterwards above the view do not move what it shows: over a search cleared far down a
// long list, the wheel, PageDown and Space each scroll the list during the build as far as they
// take a settled list, and every frame from the clear on shows one run of the list.
import type { Page } from "@playwright/test";
import type { ItemSummary } from "../src/lib/api/types";
import { test, expect } from "./fixtures";
import { noteScrollStart, scrollDownFaults, stopWatchingFrames, watchFrames, type Frame, type ScrollStart, type Watched } from "./frame-watch";
import { seededLogins } from "./seed-data";

// Enough rows that the build after the clear takes many frames.
const LOGINS = 4500;
// "Maple Street Library 02…", in the middle of the list.
const QUERY = "library 02";

const list = (page: Page) => page.locator(".items-list");
const search = (page: Page) => page.getByPlaceholder("Search vault… (Ctrl+K)");
const heading = (page: Page) => page.locator(".detail-heading");

/** Waits until the list's scroll has stood still for ten frames. */
const scrollStill = (page: Page) =>
  list(page).evaluate(
    (el) =>
      new Promise<void>((done) => {
        let last = el.scrollTop;
        let still = 0;
        const look = () => {
          still = el.scrollTop === last ? still + 1 : 0;
          last = el.scrollTop;
          if (still >= 10) done();
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
  );

/** Waits until every row is shown and the scroll stands still. */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction(() => document.querySelectorAll(".items-list .item-row:not([hidden])").length === document.querySelectorAll(".items-list .item-row").length, null, {
    timeout: 60_000,
  });
  await scrollStill(page);
}

const topOf = (page: Page, id: string) => page.locator(`.item-row[data-id="${id}"]`).evaluate((row) => row.getBoundingClientRect().top);

interface Road {
  /** Before the search is cleared, with the match selected. */
  before?(page: Page): Promise<void>;
  /** Clears the search. */
  clear(page: Page): Promise<void>;
  /** The user's scroll, its event and key. */
  scroll(page: Page): Promise<void>;
  startOn: { type: string; key: string | null };
}

const esc = (page: Page) => page.keyboard.press("Escape");

const ROADS: Record<string, Road> = {
  "the wheel": {
    before: async (page) => {
      const box = (await list(page).boundingBox())!;
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    },
    clear: esc,
    scroll: (page) => page.mouse.wheel(0, 400),
    startOn: { type: "wheel", key: null },
  },
  "PageDown on the selected row": {
    clear: esc,
    scroll: (page) => page.keyboard.press("PageDown"),
    startOn: { type: "keydown", key: "PageDown" },
  },
  // The focus on nothing: the engine scrolls the box last clicked.
  "Space on the box": {
    before: (page) => page.evaluate(() => (document.activeElement as HTMLElement).blur()),
    clear: esc,
    scroll: (page) => page.keyboard.press(" "),
    startOn: { type: "keydown", key: " " },
  },
};

test.describe("a scroll the user starts during a build runs its course", () => {
  for (const [name, road] of Object.entries(ROADS)) {
    test(`${name}: the list ends where the scroll alone takes it, and every frame is one run of the list`, async ({ app, seed }) => {
      test.setTimeout(120_000);
      const all: ItemSummary[] = await seed.items(seededLogins(LOGINS));
      await app.open();
      const page = app.page;
      await expect(heading(page)).toHaveText(all[0].title);
      await settled(page);
      await search(page).fill(QUERY);
      const matches = all.filter((item) => item.title.toLowerCase().includes(QUERY));
      const match = matches[3];
      await page.locator(`.item-row[data-id="${match.id}"]`).click();
      await expect(heading(page)).toHaveText(match.title);
      await road.before?.(page);

      const watched: Watched = await page.evaluate(watchFrames, "watch-start");
      expect(watched.anchor).toBe(match.id);
      await page.evaluate(noteScrollStart, { ...road.startOn, anchor: match.id });
      await page.evaluate(() => window.dispatchEvent(new Event("watch-start")));
      await road.clear(page);
      await road.scroll(page);
      await settled(page);
      const seen: Frame[] = await page.evaluate(stopWatchingFrames);
      const atStart: ScrollStart = await page.evaluate(() => (window as unknown as { scrollStart: ScrollStart }).scrollStart);
      const endTop = await topOf(page, match.id);
      expect(atStart.building, "the scroll began while the list was being built").toBe(true);

      const titleOf = new Map(all.map((item) => [item.id, item.title]));
      expect(scrollDownFaults(seen, all.map((item) => item.id), atStart, titleOf)).toEqual([]);
      // As far as the same scroll takes the list once it has settled, from where the row was held
      // (the engine may scroll for the wheel before its event reaches the page).
      await road.scroll(page);
      await scrollStill(page);
      const reach = endTop - (await topOf(page, match.id));
      expect(reach, "the scroll moves the list").toBeGreaterThan(100);
      expect(Math.abs(watched.top - endTop - reach), `the row moved ${watched.top - endTop} px, the scroll's reach is ${reach}`).toBeLessThan(1.5);
    });
  }
});
