import { describe, expect, it } from "vitest";
import { ActivityThrottle } from "./activity";

describe("ActivityThrottle", () => {
  // Each press: [time in ms, vault open?]; the answer is which presses send a ping.
  it.each([
    ["the first press after opening pings at once, even right after page load", [[100, true]], [true]],
    ["two presses 10 s apart after a ping send no second ping", [[0, true], [5000, true], [15000, true]], [true, false, false]],
    ["a press 15.001 s after the ping sends one", [[1000, true], [16001, true]], [true, true]],
    ["a press exactly 15 s after the ping sends none", [[1000, true], [16000, true], [16001, true]], [true, false, true]],
    ["presses on the lock screen send none and leave the last ping time", [[0, false], [1000, true], [10000, false], [16001, true]], [false, true, false, true]],
  ] as [string, [number, boolean][], boolean[]][])("%s", (_name, presses, pings) => {
    let now = 0;
    const throttle = new ActivityThrottle(() => now);
    const sent = presses.map(([at, unlocked]) => {
      now = at;
      return throttle.press(unlocked);
    });
    expect(sent).toEqual(pings);
  });
});
