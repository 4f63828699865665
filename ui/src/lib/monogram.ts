// monogram.ts — the initials shown in an item's badge, and the badge's font size. Pure.
import { splitCharacters } from "./char-class";

/**
 * Two words give their first characters; one word its first two. Characters are whole
 * graphemes, so an emoji is never cut in half. The full upper-case mapping may grow the
 * result (ß becomes SS).
 */
export function monogramInitials(title: string): string {
  const words = title.trim().split(/\s+/u).filter((word) => word.length > 0);
  if (words.length === 0) return "?";
  const picked =
    words.length >= 2
      ? (splitCharacters(words[0])[0] ?? "") + (splitCharacters(words[1])[0] ?? "")
      : splitCharacters(words[0]).slice(0, 2).join("");
  return picked.toUpperCase();
}

/** 40 % of the badge, never below the 10 px the type scale allows. */
export function monogramFontSize(size: number): number {
  return Math.max(10, Math.floor(size * 0.4));
}
