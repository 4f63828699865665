// secret-attrs.ts — what every control that can hold a secret carries: no spell checking, no
// autofill, no capitalising or correcting, so the web view neither keeps nor sends the text.
export const SECRET_ATTRS = {
  spellcheck: false,
  autocomplete: "off",
  autocapitalize: "off",
  autocorrect: "off",
} as const;
