import { describe, expect, it } from "vitest";
import { monogramFontSize, monogramInitials } from "./monogram";

describe("monogramInitials", () => {
  it.each([
    ["   ", "?"],
    ["", "?"],
    ["bank", "BA"],
    ["x", "X"],
    ["my bank  account", "MB"],
    ["ßeta straße", "SSS"],
    ["  padded title  ", "PT"],
    ["tab\tseparated", "TS"],
    ["😀 smile", "😀S"],
    ["😀😃", "😀😃"],
    ["élan vital", "ÉV"],
    ["\u0301\u0301\u0301", "\u0301\u0301\u0301"],
    ["مرحبا بالعالم", "مب"],
    ["<img src=x>", "<S"],
  ])("%j gives %j", (title, expected) => {
    expect(monogramInitials(title)).toBe(expected);
  });
});

describe("monogramFontSize", () => {
  it.each([
    [20, 10],
    [32, 12],
    [48, 19],
    [10, 10],
  ])("size %i gives %i px", (size, expected) => {
    expect(monogramFontSize(size)).toBe(expected);
  });
});
