// theme.ts — reads, stores, applies and follows the user's colour theme. The stored key is
// the only state, and it lives in local storage; storage that fails counts as "system".

export type ThemePreference = "system" | "light" | "dark";

export const THEME_STORAGE_KEY = "theme";
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

/** The stored "light" or "dark"; "system" for no key, any other text, or unreadable storage. */
export function readThemePreference(): ThemePreference {
  try {
    const stored = window.localStorage.getItem(THEME_STORAGE_KEY);
    return stored === "light" || stored === "dark" ? stored : "system";
  } catch {
    return "system";
  }
}

function systemPrefersDark(): boolean {
  try {
    return window.matchMedia(DARK_SCHEME_QUERY).matches;
  } catch {
    return false;
  }
}

/** Stores the preference ("system" removes the key), then sets the root's data-theme. */
export function applyTheme(preference: ThemePreference): void {
  try {
    if (preference === "system") {
      window.localStorage.removeItem(THEME_STORAGE_KEY);
    } else {
      window.localStorage.setItem(THEME_STORAGE_KEY, preference);
    }
  } catch {
    // The theme still applies for this page; it is only not remembered.
  }
  const dark = preference === "dark" || (preference === "system" && systemPrefersDark());
  document.documentElement.setAttribute("data-theme", dark ? "dark" : "light");
}

/** Re-applies "system" whenever the system's scheme changes; answers the stop operation. */
export function watchSystemTheme(): () => void {
  let query: MediaQueryList;
  try {
    query = window.matchMedia(DARK_SCHEME_QUERY);
  } catch {
    return () => {};
  }
  const onChange = () => {
    if (readThemePreference() === "system") applyTheme("system");
  };
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}
