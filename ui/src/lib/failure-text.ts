// failure-text.ts — the text a screen shows for a failed command, and the code test.
// A failure's message may be missing, empty, blank or not a text at all (the client passes any
// object with both properties through), so the action's own fallback stands in.
import type { ErrorCode } from "./api/types";

/** The failure's message when it is a text with something in it; otherwise `fallback`. */
export function failureText(failure: unknown, fallback: string): string {
  const message = typeof failure === "object" && failure !== null ? (failure as { message?: unknown }).message : undefined;
  return typeof message === "string" && message.trim() !== "" ? message : fallback;
}

/** Whether the failure carries exactly this code. */
export function hasCode(failure: unknown, code: ErrorCode): boolean {
  return typeof failure === "object" && failure !== null && (failure as { code?: unknown }).code === code;
}

/** What each password form shows when the back end refuses the password or the file, and when
 * anything else fails without a message. */
export const PASSWORD_FORM_TEXTS = {
  unlock: { refused: "Wrong password, or the file is damaged.", fallback: "Failed to unlock vault." },
  restore: { refused: "Wrong password, or the backup is corrupted.", fallback: "Restoration failed." },
  importBackup: { refused: "Wrong backup password, or backup file is damaged.", fallback: "Failed to import backup." },
  changePassword: { refused: "Current password was incorrect.", fallback: "Failed to change master password." },
} as const;

/** Which password form a failure text is for. */
export type PasswordFormName = keyof typeof PASSWORD_FORM_TEXTS;

/** The banner of a password form whose request failed. */
export function passwordFailureText(failure: unknown, form: PasswordFormName): string {
  const texts = PASSWORD_FORM_TEXTS[form];
  return hasCode(failure, "WrongPasswordOrDamaged") ? texts.refused : failureText(failure, texts.fallback);
}

/** The back end's message for an id that names no item: the page reloads its list on it. The
 * wire carries no code of its own for it, so the text is matched exactly. */
export const ITEM_NOT_FOUND_MESSAGE = "Item not found.";
