// layers.svelte.ts — which dialogs, overlays, popovers and sheets are open right now, so that
// window-wide keys can stand aside while any of them is. Page-lifetime; holds names only.

class OpenLayers {
  #entries: { name: string }[] = $state([]);

  /** Registers a layer as open; call the answered function once it closes (further calls do nothing). */
  open(name: string): () => void {
    const entry = { name };
    this.#entries.push(entry);
    return () => {
      const at = this.#entries.indexOf(entry);
      if (at >= 0) this.#entries.splice(at, 1);
    };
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
