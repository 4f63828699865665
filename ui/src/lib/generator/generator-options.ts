// generator-options.ts — the generator popover's options and the keys it takes.
import type { GeneratorConfig } from "../api/types";
import { GENERATOR_MAX_LENGTH, GENERATOR_MIN_LENGTH } from "../limits";

export const GENERATOR_DEFAULT_LENGTH = 20;

export type CharClass = "upper" | "lower" | "digits" | "symbols";
export type CharClasses = Record<CharClass, boolean>;

/** The chips in their order; the dashes are en dashes. */
export const CHAR_CLASS_CHIPS: readonly { id: CharClass; label: string }[] = [
  { id: "upper", label: "A–Z" },
  { id: "lower", label: "a–z" },
  { id: "digits", label: "0–9" },
  { id: "symbols", label: "!@#$" },
];

export function defaultCharClasses(): CharClasses {
  return { upper: true, lower: true, digits: true, symbols: true };
}

/** The back end refuses no class at all, so small letters come back on when none is left. */
export function withOneClassAtLeast(classes: CharClasses): CharClasses {
  const any = classes.upper || classes.lower || classes.digits || classes.symbols;
  return any ? { ...classes } : { ...classes, lower: true };
}

/**
 * A range input hands its value over as text; the back end takes only a JSON integer,
 * so the length is made a whole number within the slider's range.
 */
export function toGeneratorLength(value: number | string): number {
  const number = typeof value === "number" ? value : Number.parseInt(value, 10);
  if (!Number.isFinite(number)) return GENERATOR_DEFAULT_LENGTH;
  return Math.min(GENERATOR_MAX_LENGTH, Math.max(GENERATOR_MIN_LENGTH, Math.round(number)));
}

export function generatorConfig(length: number | string, classes: CharClasses): GeneratorConfig {
  const chosen = withOneClassAtLeast(classes);
  return {
    length: toGeneratorLength(length),
    upper: chosen.upper,
    lower: chosen.lower,
    digits: chosen.digits,
    symbols: chosen.symbols,
  };
}

function isTextControl(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  return target.closest("input, textarea, select") !== null;
}

/**
 * R regenerates only outside text controls and with no Ctrl, Meta or Alt held, so letters
 * typed into the form stay letters and the browser's own shortcuts keep working.
 */
export function isRegenerateKey(event: KeyboardEvent): boolean {
  if (event.key !== "r" && event.key !== "R") return false;
  if (event.ctrlKey || event.metaKey || event.altKey) return false;
  return !isTextControl(event.target);
}
