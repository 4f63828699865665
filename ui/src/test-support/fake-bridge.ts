// A scripted stand-in for the shell's page bridge: records every call and answers from a
// per-command script; events are delivered by hand with emit().
import { vi } from "vitest";
import type { ShellBridge } from "../lib/api/bridge";

type Answer = (args: object) => unknown;

export class FakeBridge implements ShellBridge {
  readonly calls: { cmd: string; args: object }[] = [];
  private readonly answers = new Map<string, Answer>();
  private readonly handlers = new Map<number, { event: string; handler: (payload: unknown) => void }>();
  private nextId = 1;

  /** The command answers with `reply`. */
  reply(cmd: string, reply: unknown): this {
    this.answers.set(cmd, () => Promise.resolve(reply));
    return this;
  }

  /** The command rejects with exactly `failure` (any value, undefined included). */
  reject(cmd: string, failure: unknown): this {
    this.answers.set(cmd, () => Promise.reject(failure));
    return this;
  }

  invoke = vi.fn((cmd: string, args: object): Promise<unknown> => {
    this.calls.push({ cmd, args });
    const answer = this.answers.get(cmd);
    return answer ? Promise.resolve(answer(args)) : Promise.resolve(null);
  });

  subscribe = vi.fn((event: string, handler: (payload: unknown) => void): Promise<number> => {
    const id = this.nextId++;
    this.handlers.set(id, { event, handler });
    return Promise.resolve(id);
  });

  unsubscribe = vi.fn((_event: string, id: number): Promise<void> => {
    this.handlers.delete(id);
    return Promise.resolve();
  });

  emit(event: string, payload: unknown = null): void {
    for (const entry of this.handlers.values()) {
      if (entry.event === event) entry.handler(payload);
    }
  }

  get subscriptionCount(): number {
    return this.handlers.size;
  }
}
