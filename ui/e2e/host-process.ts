// host-process.ts — one `vault-host` child speaking its line protocol: requests out on stdin,
// replies and events back on stdout. A test's whole back end; no window.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

/** The host binary: from ctest's environment, else the default build's. */
export const HOST_BINARY =
  process.env.VAULT_HOST_BIN ?? path.resolve(here, "../../build/default/tests/host/vault-host");

/** What the host answered: exactly one of the two keys. */
export type HostReply = { ok: unknown } | { err: unknown };

export interface HostEvent {
  event: string;
  payload: unknown;
}

export class HostProcess {
  readonly dataDir: string;
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly pending = new Map<number, (reply: HostReply | null) => void>();
  private readonly eventListeners = new Set<(event: HostEvent) => void>();
  private nextId = 1;
  private stderr = "";
  private exited = false;
  private readonly exitedPromise: Promise<void>;
  /** Every event the host sent, in order. */
  readonly events: HostEvent[] = [];

  constructor(options: { dataDir?: string } = {}) {
    this.dataDir = options.dataDir ?? mkdtempSync(path.join(tmpdir(), "tarvokseal-host-"));
    this.child = spawn(HOST_BINARY, ["--data-dir", this.dataDir, "--manual-time", "--cheap-kdf"], {
      stdio: ["pipe", "pipe", "pipe"],
    });
    this.child.stderr.setEncoding("utf8");
    this.child.stderr.on("data", (chunk: string) => (this.stderr += chunk));
    this.child.stdin.on("error", () => {}); // a dead host is reported through the replies
    const lines = createInterface({ input: this.child.stdout });
    lines.on("line", (line) => this.receive(line));
    this.exitedPromise = new Promise((resolve) => {
      const gone = () => {
        if (this.exited) return;
        this.exited = true;
        for (const answer of this.pending.values()) answer(null);
        this.pending.clear();
        resolve();
      };
      this.child.on("exit", gone);
      // A host that cannot be started sends no "exit".
      this.child.on("error", (error) => {
        this.stderr += `${String(error)}\n`;
        if (this.child.pid === undefined) gone();
      });
    });
  }

  get alive(): boolean {
    return !this.exited;
  }

  /** Sends one request; answers the host's reply, or null when the host is gone. */
  request(cmd: string, args: unknown = {}): Promise<HostReply | null> {
    if (this.exited) return Promise.resolve(null);
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.child.stdin.write(JSON.stringify({ id, cmd, args }) + "\n");
    });
  }

  /** Resolves the ok value; rejects with the err value (or a text when the host is gone). */
  async call<T = unknown>(cmd: string, args: unknown = {}): Promise<T> {
    const reply = await this.request(cmd, args);
    if (reply === null) throw `vault-host is not running (${cmd}). ${this.stderr}`.trim();
    if ("err" in reply) throw reply.err;
    return reply.ok as T;
  }

  onEvent(listener: (event: HostEvent) => void): () => void {
    this.eventListeners.add(listener);
    return () => this.eventListeners.delete(listener);
  }

  /** Kills the host at once, as a crash would: calls still waiting get no reply. */
  kill(): Promise<void> {
    if (!this.exited) this.child.kill("SIGKILL");
    return this.exitedPromise;
  }

  /** Ends input (the host answers everything, runs its exit handler and ends), then removes the folder. */
  async stop(): Promise<void> {
    if (!this.exited) {
      this.child.stdin.end();
      const timer = setTimeout(() => this.child.kill("SIGKILL"), 10_000);
      await this.exitedPromise;
      clearTimeout(timer);
    }
    rmSync(this.dataDir, { recursive: true, force: true });
  }

  private receive(line: string): void {
    let message: { id?: unknown; event?: unknown; payload?: unknown; ok?: unknown; err?: unknown };
    try {
      message = JSON.parse(line);
    } catch {
      this.stderr += `unreadable line from vault-host: ${line}\n`;
      return;
    }
    if (typeof message.event === "string") {
      const event = { event: message.event, payload: message.payload ?? null };
      this.events.push(event);
      for (const listener of this.eventListeners) listener(event);
      return;
    }
    if (typeof message.id !== "number") return;
    const answer = this.pending.get(message.id);
    if (!answer) return;
    this.pending.delete(message.id);
    answer("err" in message ? { err: message.err } : { ok: message.ok });
  }
}
