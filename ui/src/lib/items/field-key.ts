// field-key.ts — the key a custom field gets from its label, and the check that keeps keys unique.

/** Keys that a field may not take: the copy command reads "notes" as the item's notes. */
const RESERVED_KEYS = new Set(["notes"]);

/**
 * The label lower-cased (locale-independent, full mapping), then every UTF-16 unit outside
 * a-z and 0-9 replaced by "_": one "_" per unit, so an astral character gives "__".
 */
export function fieldKeyFromLabel(label: string): string {
  const lower = label.toLowerCase();
  let key = "";
  for (let i = 0; i < lower.length; i++) {
    const unit = lower.charCodeAt(i);
    const plain = (unit >= 0x61 && unit <= 0x7a) || (unit >= 0x30 && unit <= 0x39);
    key += plain ? lower[i] : "_";
  }
  return key;
}

/**
 * True when the key is already a field of the secret or is reserved. The back end finds a
 * field by its key, so a second field with the same key would lose its value on the next save.
 */
export function isFieldKeyTaken(key: string, existing: readonly { key: string }[]): boolean {
  return RESERVED_KEYS.has(key) || existing.some((field) => field.key === key);
}
