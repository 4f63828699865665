// kind-names.ts — the names of the item kinds and of a secret's field kinds, as the back end
// spells them. Imports nothing: the wire types, the kinds' tables and the limits all read it.

export const ITEM_KIND_NAMES = ["password", "contact", "secret"] as const;
export type ItemKind = (typeof ITEM_KIND_NAMES)[number];

/** In the order of the Add Custom Field dialog's menu. */
export const FIELD_KIND_NAMES = ["text", "secret", "long-text", "long-secret", "date", "choice"] as const;
export type FieldKind = (typeof FIELD_KIND_NAMES)[number];
