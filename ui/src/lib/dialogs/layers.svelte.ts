// layers.svelte.ts — which dialogs, overlays, popovers and sheets are open right now, in the
// order they opened, so that window-wide keys stand aside while any of them is and a key that
// one layer answers (Esc) goes to the topmost alone. Page-lifetime; holds names only.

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

  /** The name of the layer opened last, which lies on top of the others; null when none is open. */
  get top(): string | null {
    return this.#entries.length === 0 ? null : this.#entries[this.#entries.length - 1].name;
  }

  /** The open layers' names, oldest first. */
  get names(): string[] {
    return this.#entries.map((entry) => entry.name);
  }
}

export const layers = new OpenLayers();
