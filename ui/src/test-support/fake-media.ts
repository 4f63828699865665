// A controllable "(prefers-color-scheme: dark)" (jsdom has no matchMedia of its own), and the
// clean page that every theme test starts from.
import { afterEach, beforeEach, vi } from "vitest";

/** The root element's data-theme, or null while none is set. */
export const paintedTheme = (): string | null => document.documentElement.getAttribute("data-theme");

/** Each test starts with nothing stored and no theme painted; stubs and spies go afterwards. */
export function useCleanThemePage(): void {
  beforeEach(() => {
    localStorage.clear();
    document.documentElement.removeAttribute("data-theme");
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.unstubAllGlobals();
  });
}

export interface FakeColourScheme {
  setDark(dark: boolean): void;
  listenerCount(): number;
}

export function installColourScheme(initiallyDark: boolean): FakeColourScheme {
  let dark = initiallyDark;
  const listeners = new Set<(event: { matches: boolean }) => void>();
  const query = {
    media: "(prefers-color-scheme: dark)",
    get matches() {
      return dark;
    },
    addEventListener: (_type: string, listener: (event: { matches: boolean }) => void) => listeners.add(listener),
    removeEventListener: (_type: string, listener: (event: { matches: boolean }) => void) =>
      listeners.delete(listener),
  };
  vi.stubGlobal(
    "matchMedia",
    vi.fn((media: string) => {
      if (media !== query.media) throw new Error(`unexpected media query ${media}`);
      return query;
    }),
  );
  return {
    setDark(next: boolean) {
      dark = next;
      for (const listener of [...listeners]) listener({ matches: next });
    },
    listenerCount: () => listeners.size,
  };
}

/** Local storage that throws on every access, as a page with storage switched off sees it. */
export function makeStorageUnavailable(): void {
  const denied = () => {
    throw new DOMException("The operation is insecure.", "SecurityError");
  };
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(denied);
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(denied);
  vi.spyOn(Storage.prototype, "removeItem").mockImplementation(denied);
}
