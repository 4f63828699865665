// live-regions.ts — the page's live regions that a dialog must leave heard: each focus trap takes
// them in beside its dialog, so hiding the page from assistive technology never hides them, and
// a message raised under a dialog is still said. Page-lifetime; holds a region while it is in
// the page.

class LiveRegions {
  #regions: HTMLElement[] = [];

  /** Keeps a live region out of what a dialog hides; call the answered function once it goes. */
  keep(region: HTMLElement): () => void {
    this.#regions = [...this.#regions, region];
    return () => {
      this.#regions = this.#regions.filter((other) => other !== region);
    };
  }

  /** The live regions a dialog shown now must leave heard. */
  get all(): readonly HTMLElement[] {
    return this.#regions;
  }
}

export const liveRegions = new LiveRegions();
