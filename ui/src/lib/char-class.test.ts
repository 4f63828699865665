import { describe, expect, it } from "vitest";
import { charClass, splitCharacters, splitLines } from "./char-class";

describe("charClass", () => {
  it.each([
    ["0", "digit"],
    ["9", "digit"],
    ["a", "letter"],
    ["Z", "letter"],
    [" ", "letter"],
    ["$", "symbol"],
    ["é", "symbol"],
    ["\t", "symbol"],
    ["\r", "symbol"],
    ["٣", "symbol"],
    ["😀", "symbol"],
  ])("%j is a %s", (ch, expected) => {
    expect(charClass(ch)).toBe(expected);
  });
});

describe("splitCharacters", () => {
  it.each([
    ["ab1 $", ["a", "b", "1", " ", "$"]],
    ["", []],
    ["a😀b", ["a", "😀", "b"]],
    ["e\u0301x", ["e\u0301", "x"]],
    ["👩‍💻!", ["👩‍💻", "!"]],
  ])("%j", (value, expected) => {
    expect(splitCharacters(value)).toEqual(expected);
  });

  it("classes 'ab1 $' as letter, letter, digit, letter, symbol", () => {
    expect(splitCharacters("ab1 $").map(charClass)).toEqual(["letter", "letter", "digit", "letter", "symbol"]);
  });
});

describe("splitLines", () => {
  it.each([
    ["a\nb", ["a", "b"]],
    ["a\n", ["a", ""]],
    ["a", ["a"]],
    ["", [""]],
    ["\n\n", ["", "", ""]],
    ["a\r\nb", ["a\r", "b"]],
  ])("%j", (value, expected) => {
    expect(splitLines(value)).toEqual(expected);
  });
});
