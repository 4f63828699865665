// The benches' side of tarvokseal-screen-watch: a command a line on its input, an answer a line
// on its output, in order. A watcher that ends fails every command still waiting and every later
// one at once, with its exit status and the end of what it wrote on stderr. A line with no command
// waiting for it breaks that order (every later answer would go to the wrong command), so it ends
// the session the same way, naming the line.
import { spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";

const STDERR_TAIL_CHARS = 2000;
// After its input closes the watcher ends once its current command has answered.
const STOP_GRACE_MS = 10_000;

interface Pending {
  command: string;
  resolve: (line: string) => void;
  reject: (error: Error) => void;
}

export class ScreenWatch {
  private readonly pending: Pending[] = [];
  private stderrTail = "";
  /** Why the watcher is gone, once it is. */
  private ended: string | null = null;
  private readonly gone: Promise<void>;

  constructor(private readonly child: ChildProcess) {
    child.stderr?.setEncoding("utf8");
    child.stderr?.on("data", (text: string) => {
      process.stderr.write(text);
      this.stderrTail = (this.stderrTail + text).slice(-STDERR_TAIL_CHARS);
    });
    // A write after the watcher has gone fails with EPIPE: its exit is what gets reported.
    child.stdin?.on("error", () => {});
    createInterface({ input: child.stdout! }).on("line", (line) => {
      if (this.ended !== null) return;
      const waiter = this.pending.shift();
      if (waiter) {
        waiter.resolve(line);
        return;
      }
      this.end(`wrote a line with no command waiting: ${JSON.stringify(line)}`);
      this.child.kill("SIGKILL");
    });
    this.gone = new Promise((resolve) => {
      // "close" comes after the last line of its output and of its stderr.
      child.once("close", (code, signal) => {
        this.end(signal ? `killed by ${signal}` : `exited with status ${code}`);
        resolve();
      });
      child.on("error", (error) => {
        // A watcher that never started emits no "close".
        if (child.pid === undefined) {
          this.end(`did not start: ${error.message}`);
          resolve();
        }
      });
    });
  }

  static start(binary: string, windowId: string): ScreenWatch {
    return new ScreenWatch(spawn(binary, [windowId], { stdio: ["pipe", "pipe", "pipe"] }));
  }

  /** The command's answer; rejects on an "error ..." answer and when the watcher has ended. */
  async send(command: string): Promise<string> {
    const answer = new Promise<string>((resolve, reject) => {
      if (this.ended !== null) reject(this.failure(command));
      else this.pending.push({ command, resolve, reject });
    });
    if (this.ended === null) this.child.stdin!.write(command + "\n");
    const line = await answer;
    if (line.startsWith("error")) throw new Error(`screen watch: ${command}: ${line}`);
    return line;
  }

  /** Ends the watcher: at once if it has ended already, else by closing its input (killing it
   *  if it does not end within STOP_GRACE_MS). */
  async stop(): Promise<void> {
    if (this.ended !== null) return;
    this.child.stdin!.end();
    const timer = setTimeout(() => this.child.kill("SIGKILL"), STOP_GRACE_MS);
    await this.gone;
    clearTimeout(timer);
  }

  private end(why: string): void {
    if (this.ended !== null) return;
    this.ended = why;
    for (const waiter of this.pending.splice(0)) waiter.reject(this.failure(waiter.command));
  }

  private failure(command: string): Error {
    const tail = this.stderrTail.trim();
    return new Error(`screen watch: ${command}: the watcher ${this.ended}${tail ? `; its stderr ends: ${tail}` : ""}`);
  }
}
