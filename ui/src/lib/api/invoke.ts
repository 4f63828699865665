// invoke.ts — calls one back-end command and turns every failure into one CommandError.
// Stateless; handles no failure itself, it only gives each one the same shape.
import { getBridge } from "./bridge";
import type { ErrorCode } from "./types";

export interface CommandError {
  code: ErrorCode;
  message: string;
}

export const UNEXPECTED_ERROR_MESSAGE = "An unexpected error occurred.";

/**
 * The back end's {code, message} passes unchanged (only the presence of both is asked); a text is
 * the shell's own failure; anything else, a script engine's Error included, is unexpected.
 */
export function toCommandError(failure: unknown): CommandError {
  if (typeof failure === "object" && failure !== null && "code" in failure && "message" in failure) {
    return failure as CommandError;
  }
  if (typeof failure === "string") {
    return { code: "Io", message: failure };
  }
  return { code: "Io", message: UNEXPECTED_ERROR_MESSAGE };
}

/** Answers the command's reply unchanged, or rejects with a CommandError. */
export async function invokeCommand<T>(command: string, args: object = {}): Promise<T> {
  try {
    return (await getBridge().invoke(command, args)) as T;
  } catch (failure) {
    throw toCommandError(failure);
  }
}
