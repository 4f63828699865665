// char-class.ts — how a revealed secret is cut into characters and lines, and the colour class
// of each character. Pure; no state.

export type CharClass = "digit" | "letter" | "symbol";

const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/**
 * Cuts a value into user-perceived characters, so an emoji or a letter with a combining mark
 * stays whole instead of showing as two broken halves.
 */
export function splitCharacters(value: string): string[] {
  const out: string[] = [];
  for (const part of graphemes.segment(value)) out.push(part.segment);
  return out;
}

/** ASCII digits are digits; ASCII letters and the blank are letters; all else is a symbol. */
export function charClass(ch: string): CharClass {
  if (ch.length !== 1) return "symbol";
  const c = ch.charCodeAt(0);
  if (c >= 0x30 && c <= 0x39) return "digit";
  if ((c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a) || c === 0x20) return "letter";
  return "symbol";
}

/** Lines of a long secret: split at every line feed, so a final one gives a last, empty line. */
export function splitLines(value: string): string[] {
  return value.split("\n");
}
