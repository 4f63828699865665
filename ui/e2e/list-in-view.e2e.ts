// What stays in view when the list grows back under the user: a search cleared, widened or
// dropped by Esc, and the kind filter back to All, over a list at its top or scrolled, with the
// selected row on screen, off it, or not among the rows shown. Every frame is sampled in the
// page from the action on: the rows on screen are one run of the final list, in its order, and
// the row the user was looking at keeps its place.
import type { Page } from "@playwright/test";
import type { ItemInput, ItemSummary, PasswordItemInput } from "../src/lib/api/types";
import { test, expect, type Seed } from "./fixtures";
import { frameFaults, stopWatchingFrames, watchFrames, type Frame, type Watched } from "./frame-watch";
import { seededLogin, seededLogins } from "./seed-data";

// Enough rows that a build takes steps and the rows found lie far down the list.
const LOGINS = 1800;
const CONTACTS = 200;
// "Orbit Travel Rewards 01000" to "01800", far down the list; one letter less takes in its
// "00…" rows too, every one of them above the first.
const NARROW = "rewards 01";
const WIDER = "rewards 0";

const loginTitle = (n: number) => (seededLogin(n) as PasswordItemInput).title;

// Contacts spread over the list: "Orbit Travel Rewards desk 00064" sorts after its service's logins.
function contacts(): ItemInput[] {
  return Array.from({ length: CONTACTS }, (_, k) => ({
    kind: "contact",
    name: loginTitle(k * 9).replace(/(\d+)$/, "desk $1"),
    email: `desk${k}@example.com`,
  }));
}

const list = (page: Page) => page.locator(".items-list");
const search = (page: Page) => page.getByPlaceholder("Search vault… (Ctrl+K)");
const tab = (page: Page, label: string) => page.getByRole("tab", { name: new RegExp(`^${label}`) });
const heading = (page: Page) => page.locator(".detail-heading");

/** Waits until the list shows exactly `ids` with every row built, and a few frames more. */
async function settled(page: Page, ids: string[], total: number): Promise<void> {
  // Checked in every frame: a poll from here would wait longer than most builds take.
  const state = page.waitForFunction(
    ({ ids, total }) => {
      const rows = document.querySelectorAll<HTMLElement>(".items-list .item-row");
      if (rows.length !== total) return false;
      let k = 0;
      for (const row of rows) if (!row.hidden && row.dataset.id !== ids[k++]) return false;
      return k === ids.length;
    },
    { ids, total },
    // A loaded machine stretches the build's steps.
    { timeout: 30_000 },
  );
  await state.catch(async (error) => {
    const now = await page.evaluate(() => {
      const rows = [...document.querySelectorAll<HTMLElement>(".items-list .item-row")];
      return `${rows.length} rows built, ${rows.filter((row) => !row.hidden).length} shown`;
    });
    throw new Error(`the list did not settle on ${ids.length} of ${total} rows (${now}): ${String(error)}`);
  });
  await frames(page, 3);
}

const frames = (page: Page, count: number) =>
  page.evaluate(
    (count) =>
      new Promise<void>((done) => {
        let left = count;
        const next = () => (--left <= 0 ? done() : requestAnimationFrame(next));
        requestAnimationFrame(next);
      }),
    count,
  );

const watch = (page: Page, startOn: "click" | "keydown" | "input"): Promise<Watched> => page.evaluate(watchFrames, startOn);
const stopWatching = (page: Page): Promise<Frame[]> => page.evaluate(stopWatchingFrames);

type Place = "at its top" | "scrolled";
type Selection = "selected row on screen" | "selection off screen" | "no shown row selected";
const CASES: [Selection, Place][] = (["selected row on screen", "selection off screen", "no shown row selected"] as const).flatMap(
  (selection) => (["at its top", "scrolled"] as const).map((place) => [selection, place] as [Selection, Place]),
);

const scrollTo = async (page: Page, where: "top" | "middle" | "end") => {
  await list(page).evaluate((el, where) => {
    const max = el.scrollHeight - el.clientHeight;
    // Off the rows' pitch, so the first row on screen is cut.
    el.scrollTop = where === "top" ? 0 : where === "end" ? max : Math.round(max * 0.4) + 17;
  }, where);
  await frames(page, 2);
};

/** Clicks the n-th row wholly on screen (from the top, or from the bottom when n < 0). */
async function clickOnScreen(page: Page, n: number): Promise<string> {
  const id = await list(page).evaluate((el, n) => {
    const box = el.getBoundingClientRect();
    const whole = [...el.querySelectorAll<HTMLElement>(".item-row:not([hidden])")].filter((row) => {
      const rect = row.getBoundingClientRect();
      return rect.height > 0 && rect.top >= box.top && rect.bottom <= box.bottom;
    });
    return whole.at(n)!.dataset.id!;
  }, n);
  await page.locator(`.item-row[data-id="${id}"]`).click();
  return id;
}

interface Road {
  /** Narrows the list from All with an empty search. */
  narrow(page: Page): Promise<void>;
  /** The event that starts the change, and the change itself. */
  startOn: "click" | "keydown" | "input";
  act(page: Page): Promise<void>;
  /** The rows shown after it, of the whole list. */
  after(all: ItemSummary[]): ItemSummary[];
}

const matching = (query: string) => (all: ItemSummary[]) =>
  all.filter((item) => item.title.toLowerCase().includes(query) || item.subtitle.toLowerCase().includes(query));

const ROADS: Record<string, Road> = {
  "clear the search": {
    narrow: (page) => search(page).fill(NARROW),
    startOn: "click",
    act: (page) => page.locator(".top-bar .clear-search-btn").click(),
    after: (all) => all,
  },
  "change the search": {
    narrow: (page) => search(page).fill(NARROW),
    startOn: "input",
    act: async (page) => {
      await search(page).press("End");
      await search(page).press("Backspace");
    },
    after: matching(WIDER),
  },
  Esc: {
    narrow: (page) => search(page).fill(NARROW),
    startOn: "keydown",
    act: (page) => page.keyboard.press("Escape"),
    after: (all) => all,
  },
  "filter to All": {
    narrow: (page) => tab(page, "Contacts").click(),
    startOn: "click",
    act: (page) => tab(page, "All").click(),
    after: (all) => all,
  },
};

async function openList(app: { open(): Promise<void>; page: Page }, seed: Seed): Promise<ItemSummary[]> {
  const all = await seed.items([...seededLogins(LOGINS), ...contacts()]);
  await app.open();
  await expect(heading(app.page)).toHaveText(all[0].title);
  await settled(app.page, all.map((item) => item.id), all.length);
  return all;
}

/** Back to every row at the top, then the road's narrowing with the case's selection and scroll. */
async function prepare(page: Page, all: ItemSummary[], road: Road, selection: Selection, place: Place): Promise<ItemSummary[]> {
  if ((await search(page).inputValue()) !== "") await search(page).fill("");
  await tab(page, "All").click();
  await settled(page, all.map((item) => item.id), all.length);
  await scrollTo(page, "top");
  // The first row of all is no match of either narrowing.
  if (selection === "no shown row selected") await clickOnScreen(page, 0);
  await road.narrow(page);
  // The rows that go off screen are hidden in the steps after the first frame: the narrowed
  // list is the one that holds over frames.
  const shownNow = () => page.locator(".item-row:not([hidden])").evaluateAll((rows) => rows.map((row) => (row as HTMLElement).dataset.id!).join(" "));
  let narrowed = await shownNow();
  for (let turn = 0; turn < 100; turn++) {
    await frames(page, 3);
    const again = await shownNow();
    if (again === narrowed) break;
    narrowed = again;
  }
  await settled(page, narrowed.split(" "), all.length);
  if (selection === "selected row on screen") {
    await scrollTo(page, place === "at its top" ? "top" : "middle");
    const id = await clickOnScreen(page, 2);
    await expect(heading(page)).toHaveText(all.find((item) => item.id === id)!.title);
  } else if (selection === "selection off screen") {
    await scrollTo(page, place === "at its top" ? "end" : "top");
    const id = await clickOnScreen(page, place === "at its top" ? -1 : 0);
    await expect(heading(page)).toHaveText(all.find((item) => item.id === id)!.title);
    await scrollTo(page, place === "at its top" ? "top" : "middle");
  } else {
    await scrollTo(page, place === "at its top" ? "top" : "middle");
  }
  return road.after(all);
}

test.describe("the row the user was looking at keeps its place while the list grows back", () => {
  for (const [roadName, road] of Object.entries(ROADS)) {
    test(`${roadName}: every frame one run of the list, the anchor in place`, async ({ app, seed }) => {
      test.setTimeout(150_000);
      const all = await openList(app, seed);
      const page = app.page;
      const titleOf = new Map(all.map((item) => [item.id, item.title]));
      for (const [selection, place] of CASES) {
        const label = `${roadName}, ${selection}, list ${place}`;
        const after = await prepare(page, all, road, selection, place);
        const watched = await watch(page, road.startOn);
        await road.act(page);
        const final = after.map((item) => item.id);
        await settled(page, final, all.length);
        expect.soft(frameFaults(await stopWatching(page), final, watched, titleOf), label).toEqual([]);
      }
    });
  }

  test("a narrowing that hides most rows: every frame one run of its matches, the selected match in place", async ({ app, seed }) => {
    test.setTimeout(90_000);
    const all = await openList(app, seed);
    const page = app.page;
    const titleOf = new Map(all.map((item) => [item.id, item.title]));
    const matches = matching(NARROW)(all);
    // A match far down the list selected on screen, so rows that go lie above it and below.
    const chosen = matches[Math.floor(matches.length / 2)];
    await page.locator(`.item-row[data-id="${chosen.id}"]`).scrollIntoViewIfNeeded();
    await page.locator(`.item-row[data-id="${chosen.id}"]`).click();
    await expect(heading(page)).toHaveText(chosen.title);
    const watched = await watch(page, "input");
    expect(watched.anchor).toBe(chosen.id);
    const final = matches.map((item) => item.id);
    // The rows that go and wait for a later step are out of the listbox assistive technology is
    // given from the keystroke on: it hears the matches only. Read in a task of the page's before
    // the first step (which waits for a frame), the search typed as the field's own input.
    const now = await page.evaluate(async (query) => {
      const field = document.querySelector<HTMLInputElement>('input[placeholder="Search vault… (Ctrl+K)"]')!;
      field.value = query;
      field.dispatchEvent(new Event("input", { bubbles: true }));
      await new Promise((resolve) => setTimeout(resolve, 0));
      const laidOut = [...document.querySelectorAll<HTMLElement>(".items-list .item-row:not([hidden])")];
      const heard = laidOut.filter((row) => row.closest('[aria-hidden="true"]') === null);
      return { laidOut: laidOut.length, heard: heard.map((row) => row.dataset.id) };
    }, NARROW);
    expect(now.laidOut, "rows that go still laid out").toBeGreaterThan(final.length);
    expect(now.heard).toEqual(final);
    await expect(page.getByRole("listbox", { name: "Vault items" }).getByRole("option")).toHaveCount(final.length);
    await settled(page, final, all.length);
    expect(frameFaults(await stopWatching(page), final, watched, titleOf)).toEqual([]);
  });

  test("one row found by its exact title stays on screen once the search is cleared, clicked or not", async ({ app, seed }) => {
    test.setTimeout(90_000);
    const all = await openList(app, seed);
    const page = app.page;
    const titleOf = new Map(all.map((item) => [item.id, item.title]));
    const found = loginTitle(1494);
    for (const clicked of [true, false]) {
      await search(page).fill(found);
      await settled(page, all.filter((item) => item.title === found).map((item) => item.id), all.length);
      if (clicked) {
        await page.locator(".item-row:not([hidden])").click();
        await expect(heading(page)).toHaveText(found);
      }
      const watched = await watch(page, "click");
      await page.locator(".top-bar .clear-search-btn").click();
      const final = all.map((item) => item.id);
      await settled(page, final, all.length);
      expect.soft(frameFaults(await stopWatching(page), final, watched, titleOf), clicked ? "clicked" : "not clicked").toEqual([]);
      await page.locator(`.item-row[data-id="${all[0].id}"]`).scrollIntoViewIfNeeded();
      await page.locator(`.item-row[data-id="${all[0].id}"]`).click();
    }
  });

  test("End while the cleared list is still being built shows the last row at once, and it stays in place", async ({ app, seed }) => {
    test.setTimeout(90_000);
    const all = await openList(app, seed);
    const page = app.page;
    const titleOf = new Map(all.map((item) => [item.id, item.title]));
    await search(page).fill(NARROW);
    const narrowed = matching(NARROW)(all);
    await settled(page, narrowed.map((item) => item.id), all.length);
    await page.locator(`.item-row[data-id="${narrowed[1].id}"]`).click();
    await expect(heading(page)).toHaveText(narrowed[1].title);
    // The clear and the key in one task, so the key lands before the first step of the build;
    // the frames from the key on are sampled.
    await watch(page, "keydown");
    await page.evaluate(async () => {
      document.querySelector<HTMLElement>(".top-bar .clear-search-btn")!.click();
      for (let turn = 0; turn < 100 && document.querySelector(".top-bar .clear-search-btn") !== null; turn++) await Promise.resolve();
      const shownBefore = document.querySelectorAll(".items-list .item-row:not([hidden])").length;
      if (shownBefore >= document.querySelectorAll(".items-list .item-row").length) throw new Error("the build ended before the key");
      document.activeElement!.dispatchEvent(new KeyboardEvent("keydown", { key: "End", bubbles: true, cancelable: true }));
    });
    const final = all.map((item) => item.id);
    await settled(page, final, all.length);
    await expect(heading(page)).toHaveText(all.at(-1)!.title);
    const seen = await stopWatching(page);
    const last = final.at(-1)!;
    const lastTops = seen.map((frame) => frame.ids.at(-1) === last);
    expect(lastTops, "the last row closes the screen in every frame").toEqual(seen.map(() => true));
    const at = new Map(final.map((id, n) => [id, n]));
    for (const [n, frame] of seen.entries()) {
      const places = frame.ids.map((id) => at.get(id) ?? -1);
      expect.soft(places.every((place, k) => place >= 0 && (k === 0 || place === places[k - 1] + 1)), `frame ${n}: ${frame.ids.map((id) => titleOf.get(id)).join(" | ")}`).toBe(true);
    }
  });
});
