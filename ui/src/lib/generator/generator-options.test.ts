import { describe, expect, it } from "vitest";
import {
  defaultCharClasses,
  generatorConfig,
  isRegenerateKey,
  toGeneratorLength,
  withOneClassAtLeast,
  type CharClasses,
} from "./generator-options";

const none: CharClasses = { upper: false, lower: false, digits: false, symbols: false };

describe("withOneClassAtLeast", () => {
  it.each<[string, CharClasses, CharClasses]>([
    ["all on stays", defaultCharClasses(), defaultCharClasses()],
    ["none turns small letters on", none, { ...none, lower: true }],
    ["digits only stays", { ...none, digits: true }, { ...none, digits: true }],
  ])("%s", (_name, input, expected) => {
    expect(withOneClassAtLeast(input)).toStrictEqual(expected);
  });
});

describe("toGeneratorLength", () => {
  it.each<[number | string, number]>([
    ["20", 20],
    ["8", 8],
    ["64", 64],
    [24, 24],
    ["7", 8],
    ["65", 64],
    [21.6, 22],
    ["", 20],
    ["abc", 20],
    [Number.NaN, 20],
  ])("%j gives %d", (value, length) => {
    const result = toGeneratorLength(value);
    expect(result).toBe(length);
    expect(Number.isInteger(result)).toBe(true);
  });
});

describe("generatorConfig", () => {
  it("sends the length as a number and all five keys", () => {
    const config = generatorConfig("24", defaultCharClasses());
    expect(config).toStrictEqual({ length: 24, upper: true, lower: true, digits: true, symbols: true });
    expect(JSON.stringify(config)).toBe('{"length":24,"upper":true,"lower":true,"digits":true,"symbols":true}');
  });

  it("never sends no class at all", () => {
    expect(generatorConfig(20, none)).toStrictEqual({ length: 20, upper: false, lower: true, digits: false, symbols: false });
  });
});

describe("isRegenerateKey", () => {
  function keyOn(target: Element, init: KeyboardEventInit): KeyboardEvent {
    const event = new KeyboardEvent("keydown", { bubbles: true, ...init });
    let seen: KeyboardEvent | null = null;
    target.addEventListener("keydown", (e) => (seen = e as KeyboardEvent), { once: true });
    target.dispatchEvent(event);
    return seen!;
  }

  const cases: [string, string, KeyboardEventInit, boolean][] = [
    ["r on a button", "button", { key: "r" }, true],
    ["R on the page body", "body", { key: "R", shiftKey: true }, true],
    ["r in a text input", "input", { key: "r" }, false],
    ["r in a text area", "textarea", { key: "r" }, false],
    ["r in a select", "select", { key: "r" }, false],
    ["Ctrl+R on a button", "button", { key: "r", ctrlKey: true }, false],
    ["Meta+R on a button", "button", { key: "r", metaKey: true }, false],
    ["Alt+R on a button", "button", { key: "r", altKey: true }, false],
    ["another letter", "button", { key: "t" }, false],
  ];

  it.each(cases)("%s: %s", (_name, tag, init, expected) => {
    const target = tag === "body" ? document.body : document.body.appendChild(document.createElement(tag));
    try {
      expect(isRegenerateKey(keyOn(target, init))).toBe(expected);
    } finally {
      if (target !== document.body) target.remove();
    }
  });
});
