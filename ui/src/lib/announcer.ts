// announcer.ts — the text of the page's status region, which assistive technology says each time
// it changes. A message equal to the text the region holds would change nothing and go unsaid:
// the region is emptied at once and takes the text back a moment later, in a later frame. Pure
// but for the timer it is given.

/** How long the region stays empty before a repeated message comes back. */
export const REPEAT_GAP_MS = 100;

interface Timers {
  set(run: () => void, ms: number): ReturnType<typeof setTimeout>;
  clear(timer: ReturnType<typeof setTimeout>): void;
}

export class Announcer {
  #text = "";
  #timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly show: (text: string) => void,
    // Called as functions, never as this object's methods: the page's timers refuse another `this`.
    private readonly timers: Timers = { set: (run, ms) => setTimeout(run, ms), clear: (timer) => clearTimeout(timer) },
  ) {}

  /** Says `text`, also when it is the text said last. */
  say(text: string): void {
    this.stop();
    if (text !== this.#text) {
      this.#set(text);
      return;
    }
    this.#set("");
    this.#timer = this.timers.set(() => {
      this.#timer = undefined;
      this.#set(text);
    }, REPEAT_GAP_MS);
  }

  /** Drops a repeat still to come (a new message, or the page goes). */
  stop(): void {
    if (this.#timer !== undefined) this.timers.clear(this.#timer);
    this.#timer = undefined;
  }

  #set(text: string): void {
    this.#text = text;
    this.show(text);
  }
}
