// serial-writer.ts — sends one value at a time and always the newest: a request made while a
// send is in flight waits for it, then sends whatever the value is by then. So the back end
// stores the last choice, never an older one that happened to answer late. `exclusive` runs a
// task that must not interleave with the writes (one that changes part of the stored value).

export class SerialWriter {
  private running: Promise<void> | null = null;
  private pending = false;
  private held: Promise<void> | null = null;

  /** `send` writes the current value; its failure goes to `onfailure`, not to the caller. */
  constructor(
    private readonly send: () => Promise<unknown>,
    private readonly onfailure: (error: unknown) => void,
  ) {}

  /** Asks for a write of the value as it is when the write starts. */
  request(): void {
    this.pending = true;
    if (!this.running) this.running = this.drain();
  }

  /** Resolves once no write is waiting or in flight. */
  idle(): Promise<void> {
    return this.running ?? Promise.resolve();
  }

  /** Runs `task` after the writes in flight; writes asked for meanwhile wait for its end. */
  async exclusive<T>(task: () => Promise<T>): Promise<T> {
    await this.idle();
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    this.held = held;
    try {
      return await task();
    } finally {
      if (this.held === held) this.held = null;
      release();
    }
  }

  private async drain(): Promise<void> {
    while (this.pending) {
      while (this.held) await this.held;
      this.pending = false;
      try {
        await this.send();
      } catch (error) {
        this.onfailure(error);
      }
    }
    this.running = null;
  }
}
