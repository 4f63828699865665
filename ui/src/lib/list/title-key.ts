// title-key.ts — the back end's order of titles in the item list: each title lower-cased by the
// full Unicode mapping, the keys compared as UTF-8 bytes (which is code point order), equal
// keys in the vault's order. The page relies on it only for ASCII titles (`titleKey`): beyond
// ASCII the engine's Unicode tables may be of another version than the back end's. Pure.

/** A title's key when it is ASCII (letters lower-cased; JavaScript's string order is then the
 * back end's byte order), else null. */
export function titleKey(title: string): string | null {
  return /^[\x00-\x7f]*$/.test(title) ? title.replace(/[A-Z]/g, (c) => c.toLowerCase()) : null;
}

/**
 * The back end's order of two titles, negative, 0 (a tie) or positive, as far as this engine's
 * lower case agrees with the back end's. Code points, not UTF-16 units: a letter beyond the
 * basic plane sorts after every letter in it.
 */
export function compareTitles(a: string, b: string): number {
  const x = titleKey(a) ?? a.toLowerCase();
  const y = titleKey(b) ?? b.toLowerCase();
  let i = 0;
  let j = 0;
  while (i < x.length && j < y.length) {
    const p = x.codePointAt(i) as number;
    const q = y.codePointAt(j) as number;
    if (p !== q) return p - q;
    i += p > 0xffff ? 2 : 1;
    j += q > 0xffff ? 2 : 1;
  }
  return x.length - i - (y.length - j);
}
