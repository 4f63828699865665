// title-order.ts — the back end's whole order of item titles, for tests that stand in for the
// vault's list (title-key.test.ts checks it against the back end's own table). Pure.
import { titleKey } from "../lib/list/title-key";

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
