import { describe, expect, it } from "vitest";
import { failureText, hasCode } from "./failure-text";

describe("failureText", () => {
  it.each([
    ["the back end's message", { code: "Invalid", message: "No backup file selected." }, "No backup file selected."],
    ["the shell's plain text, as the client shapes it", { code: "Io", message: "bad argument" }, "bad argument"],
    ["an empty message", { code: "Io", message: "" }, "Restoration failed."],
    ["a blank message", { code: "Io", message: "  \n" }, "Restoration failed."],
    ["a message that is not a text", { code: "Io", message: null }, "Restoration failed."],
    ["an object without a message", { code: "Io" }, "Restoration failed."],
    ["no value", undefined, "Restoration failed."],
    ["a bare text", "plain", "Restoration failed."],
  ])("%s", (_name, failure, shown) => {
    expect(failureText(failure, "Restoration failed.")).toBe(shown);
  });

  it.each([
    [{ code: "WrongPasswordOrDamaged", message: "" }, true],
    [{ code: "Locked", message: "" }, false],
    [{ message: "WrongPasswordOrDamaged" }, false],
    [null, false],
  ])("hasCode(%j)", (failure, expected) => {
    expect(hasCode(failure, "WrongPasswordOrDamaged")).toBe(expected);
  });
});
