// A search that hides thousands of rows around a selected match in the middle of the screen, in
// the engine that ships, as the X server delivers the keys: the match stands where it stood in
// every frame of every step, every frame shows one run of the matches, and a click or PageDown
// right after the key moves the list only the way the user asked.
import type { ItemSummary } from "../src/lib/api/types";
import { buildSearchIndex, filterItems } from "../src/lib/list/filter";
import { isOneRun, noteScrollStart, scrollDownFaults, stopWatchingFrames, watchFrames, type Frame, type ScrollStart, type Watched } from "../e2e/frame-watch";
import { seededLogins } from "../e2e/seed-data";
import { test, expect, Keys, waitUntil, xdo, type WindowApp } from "./driver";
import { seedVaultFolder } from "./seeded-vault";

const PASSWORD = "List narrowing window passphrase 1";
const LOGINS = 4500;
// One key that keeps some rows in every ten, all down the list.
const QUERY = "8";
// How far a frame may show the selected match from where it stood.
const SLACK_PX = 3;

interface Painted {
  top: number | null;
  /** The frames the watch had sampled by then. */
  frame: number;
}

/**
 * In the page, after `watchFrames`: where the row stands in each frame as painted, read in the
 * first task after the frame. WebKit gives rows that came on screen their own heights after the
 * frame's resize observers, where the watch reads, in the layout it paints. A frame callback
 * that runs before the list's posts its task before the list's next step.
 */
function watchPainted(id: string): void {
  const row = document.querySelector<HTMLElement>(`.item-row[data-id="${id}"]`)!;
  const seen: Painted[] = [];
  let running = true;
  const look = () => {
    if (!running) return;
    requestAnimationFrame(look);
    setTimeout(() => {
      const frame = (window as unknown as { framesSeen: () => number }).framesSeen();
      seen.push({ top: row.isConnected && !row.hidden ? row.getBoundingClientRect().top : null, frame });
    }, 0);
  };
  requestAnimationFrame(look);
  (window as unknown as { stopWatchingPainted: () => Painted[] }).stopWatchingPainted = () => {
    running = false;
    return seen;
  };
}

const count = (win: WindowApp, css: string) => win.exec<number>(`return document.querySelectorAll(arguments[0]).length;`, css);

interface Road {
  /** Where the selected match stands on screen before the key (scrollIntoView's block). */
  block: "center" | "end";
  /** Clicks the match two rows below the selected one, once the key's first change is on screen. */
  click: boolean;
  /** Scroll keys pressed after that. */
  keys: string[];
}

const ROADS: Record<string, Road> = {
  "the key alone": { block: "center", click: false, keys: [] },
  // The most rows above it that come on screen.
  "the key alone, the match at the foot of the screen": { block: "end", click: false, keys: [] },
  "a click on a match right after the key": { block: "center", click: true, keys: [] },
  "PageDown twice after that click": { block: "center", click: true, keys: ["Page_Down", "Page_Down"] },
};

for (const [name, road] of Object.entries(ROADS)) {
  test(`a search that hides thousands of rows about the selected match, ${name}: it keeps its place, every frame one run of the matches`, async ({ win }) => {
    test.setTimeout(300_000);
    await win.field("Master password (min 12 chars)");
    const items: ItemSummary[] = await seedVaultFolder(win.dataDir, PASSWORD, seededLogins(LOGINS));
    await win.exec("location.reload();");
    await (await win.field("Master password", { timeout: 20_000 })).type(PASSWORD + Keys.Enter);
    await waitUntil(async () => (await count(win, ".item-row:not([hidden])")) === items.length, { timeout: 120_000, message: "every row shown" });
    const matches = filterItems(items, buildSearchIndex(items), "all", QUERY);
    const match = matches[Math.floor(matches.length / 2)];
    await win.exec(`document.querySelector(\`.item-row[data-id="\${arguments[0]}"]\`).scrollIntoView({ block: arguments[1] });`, match.id, road.block);
    await win.frames(3);
    await (await win.waitFor(`.item-row[data-id="${match.id}"]`)).click();
    await (await win.field("Search vault")).click();
    await win.frames(5);

    const id = await win.windowId();
    xdo("windowraise", id);
    xdo("windowfocus", "--sync", id);
    const watched = await win.exec<Watched>(`return (${watchFrames.toString()})(arguments[0]);`, "input");
    expect(watched.anchor).toBe(match.id);
    await win.exec(`(${noteScrollStart.toString()})(arguments[0]); (${watchPainted.toString()})(arguments[0].anchor);`, { type: "keydown", key: "PageDown", anchor: match.id });
    // Two rows below the selected match once the narrowing shows the matches only.
    const gap = await win.exec<number>(`return parseFloat(getComputedStyle(document.querySelector(".items-list")).rowGap) || 0;`);
    const box = await win.exec<{ x: number }>(`const r = document.querySelector(".items-list").getBoundingClientRect(); return { x: Math.round(r.left + r.width / 2) };`);
    xdo("mousemove", "--window", id, String(box.x), String(Math.round(watched.top + 2.5 * (watched.height + gap))));

    xdo("type", QUERY);
    if (road.click) {
      await win.frames(2);
      xdo("click", "1");
    }
    if (road.keys.length > 0) {
      await win.frames(2);
      xdo("key", "--delay", "60", ...road.keys);
    }
    const final = matches.map((item) => item.id);
    await waitUntil(async () => (await count(win, ".item-row:not([hidden])")) === final.length, { timeout: 60_000, message: "narrowed" });
    await win.frames(10);
    const painted = await win.exec<Painted[]>("return window.stopWatchingPainted();");
    const seen = await win.exec<Frame[]>(`return (${stopWatchingFrames.toString()})();`);
    const titleOf = new Map(items.map((item) => [item.id, item.title]));
    const at = new Map(final.map((id, n) => [id, n]));
    const broken = seen.findIndex((frame) => !isOneRun(frame, at));
    expect(broken < 0 ? "" : `frame ${broken} of ${seen.length}: ${seen[broken].ids.map((id) => titleOf.get(id)).join(" | ")}`, "every frame one run of the matches").toBe("");

    const start = road.keys.length > 0 ? await win.exec<ScrollStart>("return window.scrollStart;") : null;
    const held = start === null ? seen : seen.slice(0, start.frame);
    const tops = held.map((frame) => (frame.anchorTop === null ? "gone" : Math.round(frame.anchorTop))).join(" ");
    const away = held.findIndex((frame) => frame.anchorTop === null || Math.abs(frame.anchorTop - watched.top) > SLACK_PX);
    expect.soft(away, `the selected match stood at ${Math.round(watched.top)} px, then in each frame at ${tops}`).toBe(-1);
    // Each frame as painted, up to the frame before the scroll key's.
    const shown = painted.filter((frame) => start === null || frame.frame < start.frame);
    const paintedTops = shown.map((frame) => (frame.top === null ? "gone" : Math.round(frame.top))).join(" ");
    const paintedAway = shown.findIndex((frame) => frame.top === null || Math.abs(frame.top - watched.top) > SLACK_PX);
    expect.soft(paintedAway, `the selected match stood at ${Math.round(watched.top)} px, then in each frame as painted at ${paintedTops}`).toBe(-1);
    if (road.click) {
      const heading = await win.exec<string>(`return document.querySelector(".detail-heading")?.textContent ?? "";`);
      expect.soft(heading, "the match two rows below is the one clicked").toBe(matches[matches.indexOf(match) + 2].title);
    }
    if (start !== null) {
      expect(scrollDownFaults(seen, final, start, titleOf)).toEqual([]);
      const last = seen.at(-1)?.anchorTop ?? Number.NaN;
      expect(watched.top - last, "PageDown twice moves the list down").toBeGreaterThan(300);
    }
  });
}
