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
