// A scroll the user starts while the list is still being built runs to its end, and the rows
// built afterwards above the view do not move what it shows: over a search cleared far down a
// long list, the wheel, PageDown and Space each scroll the list during the build as far as they
// take a settled list, and every frame from the clear on shows one run of the list.
import type { Page } from "@playwright/test";
import type { ItemSummary } from "../src/lib/api/types";
import { test, expect, type App, type Seed } from "./fixtures";
import { isOneRun, noteScrollStart, scrollDownFaults, stopWatchingFrames, watchFrames, type Frame, type ScrollStart, type Watched } from "./frame-watch";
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

/** The seeded list open, every row shown and still. */
async function openSettled(app: App, seed: Seed): Promise<{ all: ItemSummary[]; page: Page }> {
  const all = await seed.items(seededLogins(LOGINS));
  await app.open();
  await expect(heading(app.page)).toHaveText(all[0].title);
  await settled(app.page);
  return { all, page: app.page };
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
      const { all, page } = await openSettled(app, seed);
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
      await narrowedSettled(page, all.length);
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

// A search that hides thousands of rows shows its matches at once about the row the user looks
// at; the others go in the next steps. A scroll the user starts meanwhile must not bring them
// on screen, nor be cut short. "88" keeps a few rows in every hundred, all down the list;
// "juniper" keeps one service's run, some 1,900 rows below the list's top.
interface NarrowRoad {
  query: string;
  /** Before the search, with the list settled: the row to watch, selected where it matters. */
  before(page: Page, all: ItemSummary[]): Promise<void>;
  scroll(page: Page): Promise<void>;
  startOn: { type: string; key: string | null };
  /** Whether the same scroll moves the settled list (else it stands at its top). */
  moves: boolean;
}

/** Selects a match of "88" in the middle of the list, on screen (the pointer over it). */
async function midMatch(page: Page, all: ItemSummary[]): Promise<void> {
  const matches = all.filter((item) => item.title.includes("88"));
  const chosen = page.locator(`.item-row[data-id="${matches[Math.floor(matches.length / 2)].id}"]`);
  await chosen.scrollIntoViewIfNeeded();
  await chosen.click();
  await scrollStill(page);
}

/** Waits until every row is built and the rows shown and the scroll have stood still for ten frames. */
const narrowedSettled = (page: Page, total: number) =>
  list(page).evaluate(
    (el, total) =>
      new Promise<void>((done) => {
        let last = "";
        let still = 0;
        const look = () => {
          const shown = el.querySelectorAll(".item-row:not([hidden])").length;
          const now = `${el.querySelectorAll(".item-row").length} ${shown} ${el.scrollTop}`;
          still = now === last ? still + 1 : 0;
          last = now;
          if (still >= 10 && now.startsWith(`${total} `)) done();
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
    total,
  );

// The pointer is over the list already: a round trip between the search and the scroll lets
// the steps hide the rows first.
const wheel = (dy: number) => (page: Page) => page.mouse.wheel(0, dy);

const NARROW_ROADS: Record<string, NarrowRoad> = {
  "the wheel down": { query: "88", before: midMatch, scroll: wheel(1500), startOn: { type: "wheel", key: null }, moves: true },
  "the wheel up": { query: "88", before: midMatch, scroll: wheel(-1500), startOn: { type: "wheel", key: null }, moves: true },
  "PageDown three times on the selected row": {
    query: "88",
    before: midMatch,
    scroll: async (page) => {
      for (let n = 0; n < 3; n++) await page.keyboard.press("PageDown");
    },
    startOn: { type: "keydown", key: "PageDown" },
    moves: true,
  },
  // Nothing on screen stays: the first match is held at the top while the rows above it go.
  "the wheel up from the list's top": {
    query: "juniper",
    before: async (page) => {
      await list(page).evaluate((el) => (el.scrollTop = 0));
      const box = (await list(page).boundingBox())!;
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await scrollStill(page);
    },
    scroll: wheel(-1500),
    startOn: { type: "wheel", key: null },
    moves: false,
  },
};

test.describe("a scroll the user starts as a search hides thousands of rows shows none of them", () => {
  for (const [name, road] of Object.entries(NARROW_ROADS)) {
    test(`${name}: every frame is one run of the matches, and the scroll runs its course`, async ({ app, seed }) => {
      test.setTimeout(120_000);
      const { all, page } = await openSettled(app, seed);
      await road.before(page, all);

      // What stands on screen before the search: the row the frames watch.
      const watched: Watched = await page.evaluate(watchFrames, "input");
      // Rows still to hide when the scroll's first event reaches the page.
      await page.evaluate(({ type, key }) => {
        const note = (event: Event) => {
          if (key !== null && (event as KeyboardEvent).key !== key) return;
          window.removeEventListener(type, note, true);
          const rows = document.querySelectorAll(".items-list .item-row:not([hidden])").length;
          (window as unknown as { shownAtScroll: number }).shownAtScroll = rows;
        };
        window.addEventListener(type, note, true);
      }, road.startOn);
      // Typed in one go, and the scroll right after: the page's own round trips would let the
      // steps hide the rows first. The focus stays where the user left it. The engine slowed to
      // what hiding rows costs where it is dear: here the page would hide them all within the
      // first steps, before the scroll's first event.
      const cpu = await page.context().newCDPSession(page);
      await cpu.send("Emulation.setCPUThrottlingRate", { rate: 4 });
      await page.evaluate((query) => {
        const input = document.querySelector<HTMLInputElement>('input[placeholder^="Search vault"]')!;
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, query);
        input.dispatchEvent(new Event("input", { bubbles: true }));
      }, road.query);
      await road.scroll(page);
      await cpu.send("Emulation.setCPUThrottlingRate", { rate: 1 });
      await cpu.detach();
      await narrowedSettled(page, all.length);
      const seen: Frame[] = await page.evaluate(stopWatchingFrames);
      const final = await page.locator(".item-row:not([hidden])").evaluateAll((rows) => rows.map((row) => (row as HTMLElement).dataset.id!));
      const shownAtScroll = await page.evaluate(() => (window as unknown as { shownAtScroll: number }).shownAtScroll);
      expect(shownAtScroll - final.length, "rows still to hide as the scroll began").toBeGreaterThan(1000);

      const titleOf = new Map(all.map((item) => [item.id, item.title]));
      const at = new Map(final.map((id, n) => [id, n]));
      const broken = seen.findIndex((frame) => !isOneRun(frame, at));
      expect(broken < 0 ? "" : `frame ${broken} of ${seen.length}: ${seen[broken].ids.map((id) => titleOf.get(id)).join(" | ")}`, "every frame one run of the matches").toBe("");

      if (road.moves) {
        // As far as the same scroll takes the settled list, from where the selected match stood.
        const endTop = await topOf(page, watched.anchor);
        await road.scroll(page);
        await scrollStill(page);
        const reach = endTop - (await topOf(page, watched.anchor));
        expect(Math.abs(reach), "the scroll moves the list").toBeGreaterThan(100);
        // Within two rows: the scroll takes the row off screen, and the rows between that come on
        // screen for the first time take their own heights in place of the estimate (a few px
        // each over some 25 rows). A scroll cut short or undone misses by hundreds.
        expect(Math.abs(watched.top - endTop - reach), `the row moved ${watched.top - endTop} px, the scroll's reach is ${reach}`).toBeLessThan(2 * watched.height);
      } else {
        // The first match is the list's first row: nothing above it to scroll to.
        expect(await list(page).evaluate((el) => el.scrollTop)).toBe(0);
        expect(seen.at(-1)!.ids[0]).toBe(final[0]);
      }
    });
  }
});

// End that the page leaves to the engine (the editor is open: the list keys do nothing) while a
// search's matches are still being built: the engine takes the list to its end, where the rows
// the list built about its last row earlier (End and Home during the first build) hold a few
// of the matches, fewer than a screen, with thousands not built yet above them. The steps wait
// for the scroll's end, and no frame may show two runs of matches apart. The engine runs slowed
// (a slow machine's), so that the build is still under way at the key.
test("End during a search's build with the editor open: every frame one run of the matches", async ({ app, seed }) => {
  test.setTimeout(120_000);
  const page = app.page;
  const MARK = "kiwi";
  const ROWS = 10_000;
  // Every row but in the last hundred, where every third.
  const marked = (n: number) => n < ROWS - 100 || n % 3 === 0;
  const all = await seed.items(
    Array.from({ length: ROWS }, (_, n) => ({
      kind: "password",
      title: `Row ${String(n).padStart(4, "0")}${marked(n) ? ` ${MARK}` : ""}`,
      username: "user@example.com",
      password: `pw-${n}-Xy7!`,
    })),
  );
  const matches = all.filter((item) => item.title.includes(MARK)).map((item) => item.id);
  // The page opens at full speed; the list comes once the engine runs slowed.
  const listed = app.gate("list_items");
  await app.open();
  await expect.poll(() => listed.count()).toBe(1);
  const cpu = await page.context().newCDPSession(page);
  await cpu.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  listed.close();
  // In one task of the page's, as soon as the first rows are there: End and Home on the first
  // row, the search, and E once its detail is shown again; a user's keys, quicker than the test's
  // round trips.
  const before = await page.evaluate(
    async ({ first, last, query }) => {
      const frame = () => new Promise((done) => requestAnimationFrame(done));
      const settle = async () => {
        for (let turn = 0; turn < 20; turn++) await Promise.resolve();
      };
      const heading = () => document.querySelector(".detail-heading")?.textContent ?? "";
      const key = (key: string) => document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
      for (let turn = 0; turn < 2000 && (heading() !== first || document.querySelector(".items-list .item-row") === null); turn++) await frame();
      document.querySelector<HTMLElement>(".items-list .item-row")!.focus();
      key("End");
      await settle();
      for (let turn = 0; turn < 2000 && heading() !== last; turn++) await frame();
      key("Home");
      await settle();
      const field = document.querySelector<HTMLInputElement>('input[placeholder^="Search vault"]')!;
      field.value = query;
      field.dispatchEvent(new Event("input", { bubbles: true }));
      await settle();
      for (let turn = 0; turn < 2000 && document.querySelector("form.edit-pane-form") === null; turn++) {
        if (heading() === first) key("e");
        await frame();
      }
      return { built: document.querySelectorAll(".items-list .item-row").length, focus: (document.activeElement as HTMLElement).dataset.id ?? document.activeElement!.tagName };
    },
    { first: all[0].title, last: all.at(-1)!.title, query: MARK },
  );
  expect(before.focus, "the focus on the first row").toBe(all[0].id);
  await expect(page.locator("form.edit-pane-form")).toBeVisible();

  await page.evaluate(watchFrames, "keydown");
  // The matches not yet in the page as the key reaches it.
  await page.evaluate((ids) => {
    window.addEventListener(
      "keydown",
      () => {
        const built = new Set([...document.querySelectorAll<HTMLElement>(".items-list .item-row")].map((row) => row.dataset.id));
        (window as unknown as { unbuiltAtKey: number }).unbuiltAtKey = ids.filter((id) => !built.has(id)).length;
      },
      { capture: true, once: true },
    );
  }, matches);
  await page.keyboard.press("End");
  await cpu.send("Emulation.setCPUThrottlingRate", { rate: 1 });
  // The engine's scroll to the list's end, which holds the steps until it has stood still for
  // five frames, and the steps' next frames (each costs more as the rows grow: a few suffice).
  await list(page).evaluate(
    (el) =>
      new Promise<void>((done) => {
        let last = el.scrollTop;
        let still = 0;
        let after = 0;
        const look = () => {
          still = el.scrollTop === last ? still + 1 : 0;
          last = el.scrollTop;
          if (still >= 6 || after > 0) after++;
          if (after >= 10) done();
          else requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }),
  );
  const seen: Frame[] = await page.evaluate(stopWatchingFrames);
  expect(await list(page).evaluate((el) => el.scrollTop), "End scrolled the list").toBeGreaterThan(0);
  const unbuilt = await page.evaluate(() => (window as unknown as { unbuiltAtKey: number }).unbuiltAtKey);
  expect(unbuilt, "matches still to build as End reached the page").toBeGreaterThan(1000);

  const titleOf = new Map(all.map((item) => [item.id, item.title]));
  const at = new Map(matches.map((id, n) => [id, n]));
  const broken = seen.flatMap((frame, n) => (isOneRun(frame, at) ? [] : [`frame ${n}: ${frame.ids.map((id) => titleOf.get(id)).join(" | ")}`]));
  expect(broken.length === 0 ? [] : [`${broken.length} of ${seen.length} frames`, ...broken.slice(0, 3)], `${before.built} rows built as the editor opened`).toEqual([]);
});
