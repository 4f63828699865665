// title-key.ts — the back end's order of titles in the item list, as far as the page relies on
// it: each title lower-cased by the full Unicode mapping, the keys compared as UTF-8 bytes (which
// is code point order), equal keys in the vault's order. The page keys ASCII titles alone:
// beyond ASCII the engine's Unicode tables may be of another version than the back end's. Pure.

/** A title's key when it is ASCII (letters lower-cased; JavaScript's string order is then the
 * back end's byte order), else null. */
export function titleKey(title: string): string | null {
  return /^[\x00-\x7f]*$/.test(title) ? title.replace(/[A-Z]/g, (c) => c.toLowerCase()) : null;
}
