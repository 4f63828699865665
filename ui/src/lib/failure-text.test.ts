import { describe, expect, it } from "vitest";
import { failureText, hasCode, passwordFailureText, type PasswordFormName } from "./failure-text";
import { toCommandError, UNEXPECTED_ERROR_MESSAGE } from "./api/invoke";

describe("failureText", () => {
  // Every screen says a failure this one way, whatever reaches it.
  it.each([
    ["the back end's message", { code: "Invalid", message: "No backup file selected." }, "No backup file selected."],
    ["the shell's plain text, as the client shapes it", { code: "Io", message: "bad argument" }, "bad argument"],
    ["a CommandError made by the client", toCommandError("the shell's text"), "the shell's text"],
    ["a CommandError for an unexpected failure", toCommandError(new Error("boom")), UNEXPECTED_ERROR_MESSAGE],
    ["a CommandError with an empty message", toCommandError({ code: "Io", message: "" }), "Restoration failed."],
    ["a message with blanks around it, shown as sent", { code: "Io", message: " Disk full. " }, " Disk full. "],
    ["an empty message", { code: "Io", message: "" }, "Restoration failed."],
    ["a blank message", { code: "Io", message: "  \n" }, "Restoration failed."],
    ["a message that is not a text", { code: "Io", message: null }, "Restoration failed."],
    ["an object without a message", { code: "Io" }, "Restoration failed."],
    ["no value", undefined, "Restoration failed."],
    ["null", null, "Restoration failed."],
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

describe("passwordFailureText", () => {
  // Each form words a refused password its own way; any other failure says its message.
  it.each<[PasswordFormName, string, string]>([
    ["unlock", "Wrong password, or the file is damaged.", "Failed to unlock vault."],
    ["restore", "Wrong password, or the backup is corrupted.", "Restoration failed."],
    ["importBackup", "Wrong backup password, or backup file is damaged.", "Failed to import backup."],
    ["changePassword", "Current password was incorrect.", "Failed to change master password."],
  ])("%s", (form, refused, fallback) => {
    expect(passwordFailureText({ code: "WrongPasswordOrDamaged", message: "Decryption failed." }, form)).toBe(refused);
    expect(passwordFailureText({ code: "Locked", message: "Vault is locked." }, form)).toBe("Vault is locked.");
    expect(passwordFailureText({ code: "Io", message: "" }, form)).toBe(fallback);
  });
});
