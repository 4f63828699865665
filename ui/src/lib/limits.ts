// limits.ts — the page's one copy of the back end's limits (src/core/limits.hpp, the generator's
// length range in src/tools/generator.hpp, a new vault's settings in src/core/settings.hpp).
// A browser test holds every figure here to the back end's through the host (members and field
// values at their limit and one over, the counts, each allowed setting and one outside, a new
// vault's settings, the generator's range, the default TOTP period, the master password's
// minimum), so a figure changed on one side alone turns it red.
//
// The back end counts lengths in Unicode scalar values; a maxlength built from these counts
// UTF-16 units, so a character outside the Basic Multilingual Plane takes two of the page's
// units. That is kept: the page may stop a value the back end would take, never the reverse.

// Lengths of the item members.
export const TITLE_MAX_CHARS = 200;
export const USERNAME_MAX_CHARS = 200;
export const PASSWORD_MAX_CHARS = 10_000;
export const URL_MAX_CHARS = 2048;
export const NOTES_MAX_CHARS = 20_000;
/** A contact's e-mail, phone and company. */
export const CONTACT_TEXT_MAX_CHARS = 200;

// A secret's custom fields: the page caps none of these but the count; the back end refuses.
export const FIELD_KEY_MAX_CHARS = 64;
export const FIELD_LABEL_MAX_CHARS = 100;
export const FIELD_VALUE_MAX_CHARS = 10_000;
/** The value of a "long-text" or "long-secret" field. */
export const LONG_FIELD_VALUE_MAX_CHARS = 50_000;
export const MAX_SECRET_FIELDS = 30;

export const MAX_ITEMS = 10_000;

/** The master password's minimum, for a new vault and for a changed password. */
export const MIN_MASTER_PASSWORD_CHARS = 12;

/** "Master password must be at least 12 characters.", as the back end words it. */
export function shortMasterPasswordMessage(subject: "Master password" | "New master password"): string {
  return `${subject} must be at least ${MIN_MASTER_PASSWORD_CHARS} characters.`;
}

export const AUTO_LOCK_MINUTES = [1, 5, 15, 30, 60] as const;
export const CLIPBOARD_CLEAR_SECONDS = [10, 20, 30, 60, 90] as const;
/** A new vault's settings (a Settings of api/types.ts; this file imports nothing). */
export const DEFAULT_SETTINGS = { auto_lock_min: 5, clipboard_clear_s: 20, last_export: null } as const;

/** The period of a TOTP setting that names none. */
export const DEFAULT_TOTP_PERIOD_SECONDS = 30;

export const GENERATOR_MIN_LENGTH = 8;
export const GENERATOR_MAX_LENGTH = 64;
