import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { STILL_FRAMES, UserScroll } from "./user-scroll";

// Frames run when the test says so.
let frames: Map<number, FrameRequestCallback>;
let nextFrame = 0;
function runFrames(count: number): void {
  for (let n = 0; n < count; n++) {
    const due = [...frames.values()];
    frames.clear();
    for (const callback of due) callback(0);
  }
}

let list: HTMLElement;
let row: HTMLElement;
let input: HTMLInputElement;
let scroll: UserScroll;
let calls: string[];
// The scroll keys the view scrolls for itself.
let taken: Set<string>;

// jsdom lays nothing out: the list's scroll is a plain number here.
let scrollTop = 0;
let scrollHeight = 5000;

beforeEach(() => {
  frames = new Map();
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    frames.set(++nextFrame, callback);
    return nextFrame;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  list = document.createElement("div");
  Object.defineProperty(list, "scrollTop", { get: () => scrollTop, set: (value: number) => (scrollTop = value) });
  Object.defineProperty(list, "scrollHeight", { get: () => scrollHeight });
  Object.defineProperty(list, "clientHeight", { get: () => 500 });
  row = document.createElement("div");
  row.tabIndex = 0;
  list.append(row);
  input = document.createElement("input");
  document.body.append(list, input);
  scrollTop = 0;
  scrollHeight = 5000;
  calls = [];
  taken = new Set();
  scroll = new UserScroll(list, {
    beginning: () => calls.push("beginning"),
    moving: () => calls.push("moving"),
    takesKey: (key) => {
      calls.push(`takes? ${key}`);
      return taken.has(key);
    },
  });
});

afterEach(() => {
  scroll.destroy();
  document.body.replaceChildren();
  vi.unstubAllGlobals();
});

const wheel = () => list.dispatchEvent(new WheelEvent("wheel", { bubbles: true }));
const key = (target: EventTarget, init: KeyboardEventInit, take = false) => {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  // A handler of the page's takes it, as the window-wide shortcuts do.
  const taker = (e: Event) => e.preventDefault();
  if (take) list.addEventListener("keydown", taker, { once: true });
  target.dispatchEvent(event);
  list.removeEventListener("keydown", taker);
};
const moveBy = (px: number) => {
  scrollTop += px;
  list.dispatchEvent(new Event("scroll"));
};

describe("a scroll of the user's is known by its cause", () => {
  it.each([
    { name: "the wheel", start: () => wheel(), asked: [] },
    { name: "a touch", start: () => list.dispatchEvent(new TouchEvent("touchstart", { bubbles: true })), asked: [] },
    { name: "a press on the list box (its scroll bar)", start: () => list.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true })), asked: [] },
    { name: "PageDown on a row, left to the engine", start: () => key(row, { key: "PageDown" }), asked: ["takes? PageDown"] },
    { name: "End on nothing, left to the engine", start: () => key(document.body, { key: "End" }), asked: ["takes? End"] },
    { name: "an offset the view did not write", start: () => moveBy(300), asked: [] },
  ])("$name", ({ start, asked }) => {
    start();
    runFrames(1);
    expect(scroll.running).toBe(true);
    // It begins once, before the engine moves the list; whatever the view held lets go.
    expect(calls.slice(0, asked.length + 2)).toEqual([...asked, "beginning", "moving"]);
    expect(calls.filter((call) => call === "beginning")).toHaveLength(1);
  });

  it("not a scroll key the view scrolls for itself: the engine's default is taken from it", () => {
    taken.add("End");
    const event = new KeyboardEvent("keydown", { key: "End", bubbles: true, cancelable: true });
    row.dispatchEvent(event);
    runFrames(1);
    expect(event.defaultPrevented).toBe(true);
    expect(scroll.running).toBe(false);
    expect(calls).toEqual(["takes? End"]);
  });

  it.each([
    { name: "a scroll key the page took", start: () => key(row, { key: "ArrowDown" }, true) },
    { name: "a scroll key with Ctrl", start: () => key(row, { key: "End", ctrlKey: true }) },
    { name: "a scroll key in a field elsewhere", start: () => key(input, { key: "End" }) },
    { name: "a key that scrolls nothing", start: () => key(row, { key: "e" }) },
    { name: "the wheel with Ctrl (zoom)", start: () => list.dispatchEvent(new WheelEvent("wheel", { bubbles: true, ctrlKey: true })) },
    { name: "a press on a row", start: () => row.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true })) },
    {
      name: "an offset the view wrote",
      start: () => {
        scrollTop = 700;
        scroll.wrote();
        list.dispatchEvent(new Event("scroll"));
      },
    },
    {
      name: "the scroll taken back to the end of a list that grew shorter",
      start: () => {
        scrollTop = 4500;
        scroll.wrote();
        scrollHeight = 3000;
        scrollTop = 2500;
        list.dispatchEvent(new Event("scroll"));
      },
    },
  ])("not $name", ({ start }) => {
    start();
    runFrames(1);
    expect(scroll.running).toBe(false);
    expect(calls).toEqual([]);
  });
});

describe("a scroll of the user's ends", () => {
  it("after standing still for a few frames, and each further move lets the hold go again", () => {
    wheel();
    runFrames(2);
    moveBy(40);
    wheel();
    expect(calls).toEqual(["beginning", "moving", "moving"]);
    runFrames(STILL_FRAMES);
    expect(scroll.running).toBe(true);
    runFrames(1);
    expect(scroll.running).toBe(false);
    // Nothing keeps watching an idle list.
    expect(frames.size).toBe(0);
  });

  it.each([
    {
      name: "the pointer",
      hold: () => list.dispatchEvent(new MouseEvent("pointerdown", { bubbles: true })),
      lift: () => window.dispatchEvent(new MouseEvent("pointerup")),
    },
    {
      name: "the finger",
      hold: () => list.dispatchEvent(new TouchEvent("touchstart", { bubbles: true })),
      lift: () => list.dispatchEvent(new TouchEvent("touchend", { bubbles: true })),
    },
  ])("not while $name is held", ({ hold, lift }) => {
    hold();
    runFrames(3 * STILL_FRAMES);
    expect(scroll.running).toBe(true);
    lift();
    runFrames(STILL_FRAMES + 1);
    expect(scroll.running).toBe(false);
  });

  it("when the view takes the list over, a key left to the engine beginning first", () => {
    key(row, { key: "PageDown" });
    expect(calls).toEqual(["takes? PageDown", "beginning", "moving"]);
    scroll.takeOver();
    expect(scroll.running).toBe(false);
    // The view's hold of a row ends it too.
    wheel();
    scroll.end();
    expect(scroll.running).toBe(false);
    runFrames(1);
    expect(frames.size).toBe(0);
  });
});

it("lets the engine's anchoring keep the screen only while the user's scroll runs", () => {
  wheel();
  expect(list.style.overflowAnchor).toBe("auto");
  scroll.end();
  expect(list.style.overflowAnchor).toBe("");
});

it("makes the engine wait for the page before the wheel scrolls only when asked", () => {
  const added = vi.spyOn(list, "addEventListener");
  const removed = vi.spyOn(list, "removeEventListener");
  scroll.waitForPage(true);
  scroll.waitForPage(true);
  expect(added.mock.calls.map(([type, , options]) => [type, options])).toEqual([
    ["wheel", { passive: false }],
    ["touchstart", { passive: false }],
  ]);
  scroll.waitForPage(false);
  expect(removed.mock.calls.map(([type]) => type)).toEqual(["wheel", "touchstart"]);
});
