// list-build.ts — which rows of the item list are in the page. A row is built once for its id
// and kept while the id stays listed, whatever the replies do around it: a reply that keeps an
// unchanged summary costs its row nothing. What a new list or a new search must have at once is
// only the leading shown rows (those the viewport needs); every other row is built later, in
// steps, the shown rows first, in list order, then the hidden ones. Pure: no page access.
import type { ItemSummary } from "./api/types";

export class ListBuild {
  private readonly built = new Set<string>();
  private items: readonly ItemSummary[] = [];
  private shown: readonly ItemSummary[] = [];
  // Every entry before these positions is built: the steps carry on from there.
  private shownFrom = 0;
  private itemsFrom = 0;

  /**
   * Takes the current list and its shown rows: drops the rows whose ids left the list and
   * builds the first `leading` shown rows that are not built yet.
   */
  update(items: readonly ItemSummary[], shown: readonly ItemSummary[], leading: number): void {
    if (items !== this.items) {
      if (this.built.size > 0) {
        const listed = new Set<string>();
        for (const item of items) listed.add(item.id);
        for (const id of this.built) if (!listed.has(id)) this.built.delete(id);
      }
      this.items = items;
      this.itemsFrom = 0;
    }
    if (shown !== this.shown || this.shownFrom > shown.length) {
      this.shown = shown;
      this.shownFrom = 0;
    }
    const end = Math.min(shown.length, leading);
    for (let i = this.shownFrom; i < end; i++) this.built.add(shown[i].id);
    this.skipBuilt();
  }

  /** Builds up to `count` more rows, the shown ones first; answers how many it built. */
  grow(count: number): number {
    let done = 0;
    while (done < count && this.shownFrom < this.shown.length) {
      this.built.add(this.shown[this.shownFrom++].id);
      done++;
      this.skipBuilt();
    }
    while (done < count && this.itemsFrom < this.items.length) {
      this.built.add(this.items[this.itemsFrom++].id);
      done++;
      this.skipBuilt();
    }
    return done;
  }

  get complete(): boolean {
    return this.shownFrom >= this.shown.length && this.itemsFrom >= this.items.length;
  }

  /** How many leading shown rows are all built: a row beyond them may still move down. */
  get shownBuilt(): number {
    return this.shownFrom;
  }

  has(id: string): boolean {
    return this.built.has(id);
  }

  /** The built rows in list order. */
  rows(): ItemSummary[] {
    if (this.complete) return this.items.slice();
    return this.items.filter((item) => this.built.has(item.id));
  }

  private skipBuilt(): void {
    while (this.shownFrom < this.shown.length && this.built.has(this.shown[this.shownFrom].id)) this.shownFrom++;
    while (this.itemsFrom < this.items.length && this.built.has(this.items[this.itemsFrom].id)) this.itemsFrom++;
  }
}
