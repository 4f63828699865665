// layers.svelte.ts — which dialogs, overlays, popovers and sheets are open right now, so that
// window-wide keys can stand aside while any of them is. Page-lifetime; holds names only.

import { untrack } from "svelte";

class OpenLayers {
  // Raw: entries are compared by identity, which a deep proxy would break.
  #entries: readonly { name: string }[] = $state.raw([]);

  /** Registers a layer as open; call the answered function once it closes (further calls do nothing). */
  open(name: string): () => void {
    // Called from effects: the register's own reads must not become the caller's dependencies.
    const entry = { name };
    untrack(() => (this.#entries = [...this.#entries, entry]));
    return () =>
      untrack(() => {
        if (this.#entries.includes(entry)) this.#entries = this.#entries.filter((other) => other !== entry);
      });
  }

  /** True while at least one layer is open. */
  get any(): boolean {
    return this.#entries.length > 0;
  }

  /** The open layers' names, oldest first. */
  get names(): string[] {
    return this.#entries.map((entry) => entry.name);
  }
}

export const layers = new OpenLayers();
