import { describe, expect, it } from "vitest";
import { DialogStack } from "./dialog-stack";

const element = (name: string) => ({ name }) as unknown as Element;
const [a, b, c] = ["a", "b", "c"].map(element);

// Each case shows dialogs and releases some (by the index of their showing), then reads the stack.
const CASES: { name: string; shown: Element[]; released: number[]; top: Element | null; size: number }[] = [
  { name: "nothing shown", shown: [], released: [], top: null, size: 0 },
  { name: "the last shown lies on top", shown: [a, b, c], released: [], top: c, size: 3 },
  { name: "closing the top gives it back to the one beneath", shown: [a, b], released: [1], top: a, size: 1 },
  { name: "closing one beneath leaves the top", shown: [a, b, c], released: [1], top: c, size: 2 },
  { name: "a release called twice takes off nothing more", shown: [a, b], released: [1, 1], top: a, size: 1 },
  { name: "shown again, a dialog moves to the top once", shown: [a, b, a], released: [], top: a, size: 2 },
  { name: "the release of an earlier showing leaves a dialog shown again", shown: [a, b, a], released: [0], top: a, size: 2 },
  { name: "all closed", shown: [a, b], released: [0, 1], top: null, size: 0 },
];

describe("DialogStack", () => {
  it.each(CASES)("$name", ({ shown, released, top, size }) => {
    const stack = new DialogStack();
    const releases = shown.map((dialog) => stack.push(dialog));
    for (const at of released) releases[at]();
    expect(stack.top).toBe(top);
    expect(stack.size).toBe(size);
    expect(stack.any).toBe(size > 0);
  });
});
