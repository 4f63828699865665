// activity.ts — when a press should tell the back end the user is still there. At most one
// ping in each 15000 ms, only while the vault is open. Time is monotonic (performance.now()),
// so a wall clock set back can neither stop the pings nor lock the vault during use.

export const ACTIVITY_PING_INTERVAL_MS = 15000;

export class ActivityThrottle {
  #lastPing: number | null = null;

  constructor(private readonly now: () => number = () => performance.now()) {}

  /** Called on each press: true when a ping goes out now (and is then counted as sent). */
  press(unlocked: boolean): boolean {
    if (!unlocked) return false;
    const now = this.now();
    // No ping yet counts as long ago: the monotonic clock starts near 0 with the page.
    if (this.#lastPing !== null && now - this.#lastPing <= ACTIVITY_PING_INTERVAL_MS) return false;
    this.#lastPing = now;
    return true;
  }
}
