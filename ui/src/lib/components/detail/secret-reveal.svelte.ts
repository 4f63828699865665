// secret-reveal.svelte.ts — the reveal toggle of one secret row: masked, pending, revealed.
// The value lives only here, for as long as the row shows it; hiding drops it at once.

export class SecretReveal {
  revealed = $state(false);
  pending = $state(false);
  value = $state<string | null>(null);

  /** The value to draw, only while revealed and held. */
  get shown(): string | null {
    return this.revealed ? this.value : null;
  }

  async toggle(fetch: () => Promise<string>): Promise<void> {
    if (this.revealed) {
      this.revealed = false;
      this.value = null;
      return;
    }
    if (this.pending) return;
    this.pending = true;
    try {
      const value = await fetch();
      this.value = typeof value === "string" ? value : "";
      this.revealed = true;
    } catch {
      // Stays masked; the parent reports nothing for a failed reveal.
    } finally {
      this.pending = false;
    }
  }
}
