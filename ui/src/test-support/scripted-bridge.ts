// A page bridge whose replies a test hands out by hand, one call at a time and in any order,
// for checking what the screens do with late, out-of-order and failed replies.
import type { ShellBridge } from "../lib/api/bridge";

export interface PendingCall {
  cmd: string;
  args: Record<string, unknown>;
  resolve: (value: unknown) => void;
  reject: (failure: unknown) => void;
}

type Auto = (args: Record<string, unknown>) => unknown;

export class ScriptedBridge implements ShellBridge {
  readonly calls: PendingCall[] = [];
  private readonly auto = new Map<string, Auto>();

  /** The command answers at once: with the value, or a function's result of the arguments. */
  answer(cmd: string, reply: Auto): this;
  answer(cmd: string, reply: unknown): this;
  answer(cmd: string, reply: unknown): this {
    this.auto.set(cmd, typeof reply === "function" ? (reply as Auto) : () => reply);
    return this;
  }

  /** The command's calls from now on wait for a hand-given reply. */
  hold(cmd: string): this {
    this.auto.delete(cmd);
    return this;
  }

  /** The command fails at once with this value. */
  fail(cmd: string, failure: unknown): this {
    this.auto.set(cmd, () => {
      throw failure;
    });
    return this;
  }

  /** Calls of one command still waiting for a hand-given reply, oldest first. */
  pending(cmd: string): PendingCall[] {
    return this.calls.filter((call) => call.cmd === cmd && !this.settled.has(call));
  }

  sent(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
  }

  private readonly settled = new Set<PendingCall>();

  invoke(cmd: string, args: object): Promise<unknown> {
    return new Promise((resolve, reject) => {
      const call: PendingCall = {
        cmd,
        args: args as Record<string, unknown>,
        resolve: (value) => {
          this.settled.add(call);
          resolve(value);
        },
        reject: (failure) => {
          this.settled.add(call);
          reject(failure);
        },
      };
      this.calls.push(call);
      const auto = this.auto.get(cmd);
      if (!auto) return;
      try {
        call.resolve(auto(call.args));
      } catch (failure) {
        call.reject(failure);
      }
    });
  }

  subscribe(): Promise<number> {
    return Promise.resolve(1);
  }

  unsubscribe(): Promise<void> {
    return Promise.resolve();
  }
}

/** Lets every settled promise's reactions run, then Svelte's updates. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}
