// dialog-stack.ts — the dialogs shown right now, in the order they opened: the last lies on top,
// takes the keys meant for a dialog and holds the focus. Their focus traps share one stack, so
// the trap of a dialog opened over another pauses that one's and gives it back on closing.
// Page-lifetime; holds elements only while they are shown.

import type { FocusTrap } from "focus-trap";

export class DialogStack {
  // One entry per showing, so a stale release cannot take off a dialog that was shown again.
  #shown: { dialog: Element }[] = [];

  /** The focus traps' own stack, handed to every trap (the library keeps it in order). */
  readonly traps: FocusTrap[] = [];

  /** Puts a shown dialog on top; call the answered function once it closes (again does nothing). */
  push(dialog: Element): () => void {
    const entry = { dialog };
    this.#shown = [...this.#shown.filter((other) => other.dialog !== dialog), entry];
    return () => {
      this.#shown = this.#shown.filter((other) => other !== entry);
    };
  }

  /** The dialog opened last of those still shown; null when none is. */
  get top(): Element | null {
    return this.#shown.at(-1)?.dialog ?? null;
  }

  /** True while at least one dialog is shown. */
  get any(): boolean {
    return this.#shown.length > 0;
  }

  /** How many dialogs are shown. */
  get size(): number {
    return this.#shown.length;
  }
}

export const dialogStack = new DialogStack();
