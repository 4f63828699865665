// A scroll the user starts while the list is still being built, in the engine that ships: over
// a search cleared far down a long list, PageDown and the wheel, as the X server delivers them,
// scroll the list as far as they take it once settled, and every frame shows one run of the list.
import type { ItemInput, ItemSummary } from "../src/lib/api/types";
import { isOneRun, noteScrollStart, scrollDownFaults, stopWatchingFrames, watchFrames, type Frame, type ScrollStart, type Watched } from "../e2e/frame-watch";
import { seededLogins } from "../e2e/seed-data";
import { test, expect, Keys, waitUntil, xdo, type WindowApp } from "./driver";
import { seedVaultFolder } from "./seeded-vault";

const PASSWORD = "List scroll window passphrase 1";
const LOGINS = 4500;
// "Maple Street Library 02…" and "Quartz Photo Library 02…", in the middle of the list.
const QUERY = "library 02";

/** The seeded vault unlocked in the program, every row built. */
async function unlockSeeded(win: WindowApp, inputs: ItemInput[] = seededLogins(LOGINS)): Promise<ItemSummary[]> {
  await win.field("Master password (min 12 chars)");
  const items = await seedVaultFolder(win.dataDir, PASSWORD, inputs);
  await win.exec("location.reload();");
  await (await win.field("Master password", { timeout: 20_000 })).type(PASSWORD + Keys.Enter);
  await waitUntil(async () => (await count(win, ".item-row")) === items.length, { timeout: 120_000, message: "every row built" });
  return items;
}

/** The program's window, raised and focused, so the X server's input reaches it. */
async function focusedWindow(win: WindowApp): Promise<string> {
  const id = await win.windowId();
  xdo("windowraise", id);
  xdo("windowfocus", "--sync", id);
  return id;
}

const count = (win: WindowApp, css: string) => win.exec<number>(`return document.querySelectorAll(arguments[0]).length;`, css);
const topOf = (win: WindowApp, id: string) => win.exec<number>(`return document.querySelector(\`.item-row[data-id="\${arguments[0]}"]\`).getBoundingClientRect().top;`, id);

/** Waits until the list's scroll has stood still for ten frames. */
const scrollStill = (win: WindowApp) =>
  win.session.executeAsync<void>(`const done = arguments[arguments.length - 1];
    const el = document.querySelector(".items-list"); let last = el.scrollTop, still = 0;
    const look = () => { still = el.scrollTop === last ? still + 1 : 0; last = el.scrollTop; still >= 10 ? done() : requestAnimationFrame(look); };
    requestAnimationFrame(look);`);

interface Road {
  /** The xdotool commands of the scroll (the pointer first placed over the list's middle). */
  scroll: string[];
  startOn: { type: string; key: string | null };
}

const ROADS: Record<string, Road> = {
  "PageDown on the selected row": { scroll: ["key", "Page_Down"], startOn: { type: "keydown", key: "PageDown" } },
  // Button 5: one notch of the wheel down.
  "the wheel": { scroll: ["click", "5"], startOn: { type: "wheel", key: null } },
};

for (const [name, road] of Object.entries(ROADS)) {
  test(`${name} during the build after a cleared search scrolls as far as on a settled list, every frame one run of the list`, async ({ win }) => {
    test.setTimeout(300_000);
    const items = await unlockSeeded(win);
    await (await win.field("Search vault")).type(QUERY);
    const matches = items.filter((item) => item.title.toLowerCase().includes(QUERY));
    await waitUntil(async () => (await count(win, ".item-row:not([hidden])")) === matches.length, { message: "narrowed" });
    const match = matches[3];
    await (await win.waitFor(`.item-row[data-id="${match.id}"]`)).click();
    await waitUntil(async () => (await win.exec<string>(`return document.querySelector(".detail-heading")?.textContent ?? "";`)) === match.title, { message: "the match shown" });
    await win.frames(5);

    const window = await focusedWindow(win);
    const box = await win.exec<{ x: number; y: number }>(`const r = document.querySelector(".items-list").getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
    const watched = await win.exec<Watched>(`return (${watchFrames.toString()})(arguments[0]);`, "watch-start");
    expect(watched.anchor).toBe(match.id);
    await win.exec(`(${noteScrollStart.toString()})(arguments[0]); window.dispatchEvent(new Event("watch-start"));`, { ...road.startOn, anchor: match.id });
    xdo("mousemove", "--window", window, String(box.x), String(box.y));
    // Esc, and the scroll once the cleared list is on screen, as a user's next key comes.
    xdo("key", "Escape");
    await win.frames(2);
    xdo(...road.scroll);
    // A loaded machine stretches the build's steps, and the watch reads every frame's rows.
    await waitUntil(async () => (await count(win, ".item-row:not([hidden])")) === items.length, { timeout: 180_000, message: "every row back" });
    await scrollStill(win);
    const seen = await win.exec<Frame[]>(`return (${stopWatchingFrames.toString()})();`);
    const start = await win.exec<ScrollStart>("return window.scrollStart;");
    expect(start, "the scroll reached the page").toBeTruthy();
    expect(start.building, "the scroll began while the list was being built").toBe(true);
    const titleOf = new Map(items.map((item) => [item.id, item.title]));
    expect(scrollDownFaults(seen, items.map((item) => item.id), start, titleOf)).toEqual([]);

    const endTop = await topOf(win, match.id);
    xdo(...road.scroll);
    await win.frames(3);
    await scrollStill(win);
    const reach = endTop - (await topOf(win, match.id));
    expect(reach, "the scroll moves the list").toBeGreaterThan(30);
    // From where the row was held: the engine may scroll for the wheel before its event reaches the page.
    expect(Math.abs(watched.top - endTop - reach), `the row moved ${watched.top - endTop} px, the scroll's reach is ${reach}`).toBeLessThan(1.5);
  });
}

// A search that hides thousands of rows, and the wheel at once, while the rows that go are still
// in the page: no frame shows one of them, and the wheel takes the list as far as on the
// settled list. "8", one key, keeps some rows in every ten, all down the list.
test("the wheel right after a search that hides thousands of rows: every frame one run of the matches, the scroll whole", async ({ win }) => {
  test.setTimeout(300_000);
  const items = await unlockSeeded(win);
  await waitUntil(async () => (await count(win, ".item-row:not([hidden])")) === items.length, { timeout: 120_000, message: "every row shown" });
  const matches = items.filter((item) => item.title.includes("8"));
  const match = matches[Math.floor(matches.length / 2)];
  await win.exec(`document.querySelector(\`.item-row[data-id="\${arguments[0]}"]\`).scrollIntoView({ block: "center" });`, match.id);
  await win.frames(3);
  await (await win.waitFor(`.item-row[data-id="${match.id}"]`)).click();
  await (await win.field("Search vault")).click();
  await win.frames(5);

  const window = await focusedWindow(win);
  const box = await win.exec<{ x: number; y: number }>(`const r = document.querySelector(".items-list").getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`);
  xdo("mousemove", "--window", window, String(box.x), String(box.y));
  const watched = await win.exec<Watched>(`return (${watchFrames.toString()})(arguments[0]);`, "input");
  expect(watched.anchor).toBe(match.id);
  await win.exec(`window.addEventListener("wheel", () => { window.shownAtScroll ??= document.querySelectorAll(".items-list .item-row:not([hidden])").length; }, true);`);
  // Forty notches down: well past the screens the search shows at once.
  const wheel = ["click", "--repeat", "40", "--delay", "10", "5"];
  xdo("type", "8");
  xdo(...wheel);
  await waitUntil(async () => (await count(win, ".item-row:not([hidden])")) < items.length * 0.6, { timeout: 60_000, message: "narrowed" });
  await win.frames(20);
  await scrollStill(win);
  const seen = await win.exec<Frame[]>(`return (${stopWatchingFrames.toString()})();`);
  const final = await win.exec<string[]>(`return [...document.querySelectorAll(".items-list .item-row:not([hidden])")].map((row) => row.dataset.id);`);
  const shownAtScroll = await win.exec<number>("return window.shownAtScroll;");
  expect(shownAtScroll - final.length, "rows still to hide as the wheel began").toBeGreaterThan(1000);
  const titleOf = new Map(items.map((item) => [item.id, item.title]));
  const at = new Map(final.map((id, n) => [id, n]));
  const broken = seen.findIndex((frame) => !isOneRun(frame, at));
  expect(broken < 0 ? "" : `frame ${broken} of ${seen.length}: ${seen[broken].ids.map((id) => titleOf.get(id)).join(" | ")}`, "every frame one run of the matches").toBe("");

  const endTop = await topOf(win, match.id);
  xdo(...wheel);
  await win.frames(3);
  await scrollStill(win);
  const reach = endTop - (await topOf(win, match.id));
  expect(reach, "the wheel moves the list").toBeGreaterThan(300);
  // Within a row: rows on screen for the first time take their own heights in place of the estimate.
  expect(Math.abs(watched.top - endTop - reach), `the row moved ${watched.top - endTop} px, the wheel's reach is ${reach}`).toBeLessThan(watched.height);
});

// A search typed key by key after End and a delete of the last row: the selection falls to the
// first row and the list goes to its top. The search's first match lies far down from there
// (more rows go above it than a narrowing hides at once), its second within a screen of it:
// no frame from the keystroke on shows a row that goes.
test("a search after End and a delete of the last row: every frame one run of the matches", async ({ win }) => {
  test.setTimeout(300_000);
  const mark = "zmark";
  const title = (n: number) => `Row ${String(n).padStart(4, "0")}${n === 800 || n === 1997 ? ` ${mark}` : ""}`;
  const inputs: ItemInput[] = Array.from({ length: 2000 }, (_, n) => ({ kind: "password", title: title(n), username: `row${n}@example.com`, password: `pw-${n}-Xy7!` }));
  const seeded = await unlockSeeded(win, inputs);
  const heading = () => win.exec<string>(`return document.querySelector(".detail-heading")?.textContent ?? "";`);
  await (await win.waitFor(`.item-row[data-id="${seeded[0].id}"]`)).click();
  await waitUntil(async () => (await heading()) === seeded[0].title, { message: "the first row shown" });
  await focusedWindow(win);
  xdo("key", "End");
  await waitUntil(async () => (await heading()) === seeded.at(-1)!.title, { message: "the last row shown" });
  xdo("key", "Delete");
  await win.click("button", "Delete");
  await waitUntil(async () => (await count(win, ".item-row")) === seeded.length - 1, { message: "the row deleted" });
  await waitUntil(async () => (await heading()) === seeded[0].title, { message: "the selection fell to the first row" });
  await scrollStill(win);

  const items = seeded.slice(0, -1);
  const matches = items.filter((item) => item.title.includes(mark)).map((item) => item.id);
  await (await win.field("Search vault")).click();
  await win.exec(`(${watchFrames.toString()})(arguments[0]);`, "input");
  xdo("type", "--delay", "60", mark);
  await waitUntil(async () => (await win.exec<string>(`return [...document.querySelectorAll(".items-list .item-row:not([hidden])")].map((row) => row.dataset.id).join(" ");`)) === matches.join(" "), {
    timeout: 60_000,
    message: "the matches alone",
  });
  await win.frames(10);
  const seen = await win.exec<Frame[]>(`return (${stopWatchingFrames.toString()})();`);
  const titleOf = new Map(items.map((item) => [item.id, item.title]));
  const at = new Map(matches.map((id, n) => [id, n]));
  const broken = seen.flatMap((frame, n) => (isOneRun(frame, at) ? [] : [`frame ${n}: ${frame.ids.map((id) => titleOf.get(id)).join(" | ")}`]));
  expect(broken.length === 0 ? [] : [`${broken.length} of ${seen.length} frames`, ...broken.slice(0, 3)]).toEqual([]);
});
