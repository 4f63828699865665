// monogram.ts — the initials shown in an item's badge, and the badge's font size. Pure.
import { splitCharacters } from "../char-class";

/**
 * Two words give their first characters; one word its first two. Characters are whole
 * graphemes, so an emoji is never cut in half. The full upper-case mapping may grow the
 * result (ß becomes SS).
 */
export function monogramInitials(title: string): string {
  const words = title.trim().split(/\s+/u).filter((word) => word.length > 0);
  if (words.length === 0) return "?";
  const picked = words.length >= 2 ? leading(words[0], 1) + leading(words[1], 1) : leading(words[0], 2);
  return picked.toUpperCase();
}

// Below U+0300 no character combines with the next, so plain slicing is exact there and spares
// the grapheme segmenter, which is slow enough to matter over 10,000 rows.
const SIMPLE = /^[\u0000-\u02ff]*$/;

function leading(word: string, count: number): string {
  const head = word.slice(0, count + 1);
  if (SIMPLE.test(head)) return word.slice(0, count);
  return splitCharacters(word.slice(0, 64)).slice(0, count).join("");
}

/** The badge's box: numbers only, so no user text ever reaches a style attribute. */
export function monogramStyle(size: number): string {
  return `width: ${size}px; height: ${size}px; font-size: ${monogramFontSize(size)}px;`;
}

/** 40 % of the badge, never below the 10 px the type scale allows. */
export function monogramFontSize(size: number): number {
  return Math.max(10, Math.floor(size * 0.4));
}
