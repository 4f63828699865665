// serial-writer.ts — sends one value at a time and always the newest: a request made while a
// send is in flight waits for it, then sends whatever the value is by then. So the back end
// stores the last choice, never an older one that happened to answer late.

export class SerialWriter {
  private running: Promise<void> | null = null;
  private pending = false;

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

  private async drain(): Promise<void> {
    while (this.pending) {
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
