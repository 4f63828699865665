// bridge.ts — the page-side operations that the desktop shell injects before the page's
// scripts run, and the one place the interface reaches them. Holds no state of its own
// beyond a test substitute; knows nothing of commands or events by name.

/** The frozen object the shell puts on the page as `window.__TARVOKSEAL__`. */
export interface ShellBridge {
  /** Calls a back-end command; rejects with the back end's {code, message} or the shell's text. */
  invoke(cmd: string, args: object): Promise<unknown>;
  /** Hears an event from any target; answers the subscription's id. */
  subscribe(event: string, handler: (payload: unknown) => void): Promise<number>;
  /** Drops the page-side handler, then tells the shell to forget the subscription. */
  unsubscribe(event: string, id: number): Promise<void>;
}

declare global {
  interface Window {
    __TARVOKSEAL__?: ShellBridge;
  }
}

/** What a page opened outside the desktop program answers: a text failure, like the shell's own. */
export const BRIDGE_MISSING_MESSAGE = "The desktop shell is not available.";

const missingBridge: ShellBridge = {
  invoke: () => Promise.reject(BRIDGE_MISSING_MESSAGE),
  subscribe: () => Promise.reject(BRIDGE_MISSING_MESSAGE),
  unsubscribe: () => Promise.reject(BRIDGE_MISSING_MESSAGE),
};

let substitute: ShellBridge | null = null;

/** Replaces the shell's bridge (tests and harnesses); `null` goes back to the shell's. */
export function setBridge(bridge: ShellBridge | null): void {
  substitute = bridge;
}

export function getBridge(): ShellBridge {
  if (substitute) return substitute;
  const injected = typeof window === "undefined" ? undefined : window.__TARVOKSEAL__;
  return injected ?? missingBridge;
}
