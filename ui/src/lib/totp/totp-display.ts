// totp-display.ts — how the TOTP card shows a code and its countdown ring. Pure functions.
import { DEFAULT_TOTP_PERIOD_SECONDS } from "../limits";

/** Shown until a code has arrived, and after a failed request. */
export const TOTP_PLACEHOLDER = "------";

/** At or under this many seconds left the ring turns red. */
export const EXPIRING_SECONDS = 5;

/** Six characters read as two groups of three ("123 456"); any other length is shown whole. */
export function displayCode(code: string): string {
  return code.length === 6 ? `${code.slice(0, 3)} ${code.slice(3)}` : code;
}

/** A period of 0 (or anything not positive) counts as the default period, so the ring never divides by zero. */
export function effectivePeriod(period: number): number {
  return period > 0 ? period : DEFAULT_TOTP_PERIOD_SECONDS;
}

/** Seconds left as a share of the period, 0 to 100. */
export function progressPercent(secondsLeft: number, period: number): number {
  const share = (secondsLeft / effectivePeriod(period)) * 100;
  return Math.min(100, Math.max(0, share));
}

/** The ring's fill path: a circle of circumference 100, drawn for the share left. */
export function ringDashArray(secondsLeft: number, period: number): string {
  return `${progressPercent(secondsLeft, period)}, 100`;
}

export function isExpiring(secondsLeft: number): boolean {
  return secondsLeft <= EXPIRING_SECONDS;
}
