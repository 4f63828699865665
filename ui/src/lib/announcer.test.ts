import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Announcer, REPEAT_GAP_MS } from "./announcer";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

// Each case says its messages at the given times (ms), then reads every text the region took.
const CASES: { name: string; said: [number, string][]; region: string[] }[] = [
  { name: "a first message at once", said: [[0, "Item saved."]], region: ["Item saved."] },
  { name: "another message at once", said: [[0, "Item saved."], [10, "Item deleted."]], region: ["Item saved.", "Item deleted."] },
  {
    name: "the same message again: emptied, then back",
    said: [[0, "Item saved."], [500, "Item saved."]],
    region: ["Item saved.", "", "Item saved."],
  },
  {
    name: "the same failure three times: said three times",
    said: [[0, "Copy failed."], [500, "Copy failed."], [1000, "Copy failed."]],
    region: ["Copy failed.", "", "Copy failed.", "", "Copy failed."],
  },
  {
    name: "another message before a repeat came back wins, and the repeat is dropped",
    said: [[0, "Item saved."], [500, "Item saved."], [520, "Vault locked."]],
    region: ["Item saved.", "", "Vault locked."],
  },
  {
    name: "a repeat said again while the region is empty comes back once",
    said: [[0, "Item saved."], [500, "Item saved."], [520, "Item saved."]],
    region: ["Item saved.", "", "Item saved."],
  },
];

describe("Announcer", () => {
  it.each(CASES)("$name", ({ said, region }) => {
    const texts: string[] = [];
    const announcer = new Announcer((text) => texts.push(text));
    let now = 0;
    for (const [at, text] of said) {
      vi.advanceTimersByTime(at - now);
      now = at;
      announcer.say(text);
    }
    vi.advanceTimersByTime(REPEAT_GAP_MS);
    expect(texts).toEqual(region);
  });

  it("a repeat still to come is dropped when the page goes", () => {
    const texts: string[] = [];
    const announcer = new Announcer((text) => texts.push(text));
    announcer.say("Item saved.");
    announcer.say("Item saved.");
    announcer.stop();
    vi.advanceTimersByTime(REPEAT_GAP_MS);
    expect(texts).toEqual(["Item saved.", ""]);
  });
});
