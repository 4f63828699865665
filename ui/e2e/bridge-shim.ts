// bridge-shim.ts — puts the shell's own bridge script on the page, with a stand-in for WebKit's
// script message handler that forwards each message to the test's host through
// page.exposeBinding, and answers the way the shell does (envelopes, subscriptions, the one
// waiting "events" message). Gates hold chosen replies; answers replace the host's for a command.
import { readFileSync } from "node:fs";
import path from "node:path";
import type { Page } from "@playwright/test";
import type { HostProcess, HostReply } from "./host-process";
import { SOURCE_DIR } from "./page-files";

const BINDING = "__tarvokseal_test_channel__";
// E2E_SHIM_LOG=1 prints every message of the page and its answer.
const LOG = process.env.E2E_SHIM_LOG === "1";
const VIOLATION_BINDING = "__tarvokseal_test_violation__";

/** The script the shell injects, read from the shell's source so the two cannot differ. */
export function shellBridgeScript(): string {
  const source = readFileSync(path.join(SOURCE_DIR, "src/platform/linux/page_bridge_script.cpp"), "utf8");
  const match = /R"JS\(([\s\S]*?)\)JS"/.exec(source);
  if (!match) throw new Error("page_bridge_script.cpp holds no R\"JS(...)JS\" script");
  return match[1];
}

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

type Envelope = { ok: true; value: unknown } | { ok: false; error: unknown } | null;

/** An answer in place of the host's: `{ok}` or `{err}` as the host writes them, or null for a missing reply. */
export type Answer = HostReply | null;

/** Holds the replies of one command until released, in any order. */
export class Gate {
  private readonly held: { reply: Promise<Answer>; release: (turn: Promise<void>) => void; released: boolean }[] = [];
  private closed = false;
  // Released replies go out in the order they were released, even when the host answered a
  // later one first: each waits for the one released before it to be on its way.
  private lastOut: Promise<void> = Promise.resolve();

  constructor(
    readonly cmd: string,
    private readonly onClose: () => void,
  ) {}

  /** Called by the shim for each request of the command: the reply goes out once released. */
  hold(reply: Promise<Answer>): Promise<Answer> {
    if (this.closed) return reply;
    let release!: (turn: Promise<void>) => void;
    const released = new Promise<Promise<void>>((resolve) => (release = resolve));
    const entry = { reply, release, released: false };
    this.held.push(entry);
    return released.then(async (turn) => {
      await turn;
      return reply;
    });
  }

  /** How many requests the gate has caught (released ones included); indexes stay stable. */
  count(): number {
    return this.held.length;
  }

  /** How many caught requests are not released yet. */
  pending(): number {
    return this.held.filter((entry) => !entry.released).length;
  }

  /** Lets the reply of the i-th caught request (0-based, in sending order) go to the page. */
  release(index: number): void {
    const entry = this.held[index];
    if (!entry) throw new Error(`gate ${this.cmd}: no request ${index} (caught ${this.held.length})`);
    entry.released = true;
    const turn = this.lastOut;
    // A task's gap after the previous reply, so its whole way out runs before this one starts.
    this.lastOut = turn
      .then(() => entry.reply)
      .then(
        () => new Promise<void>((resolve) => setTimeout(resolve, 0)),
        () => new Promise<void>((resolve) => setTimeout(resolve, 0)),
      );
    entry.release(turn);
  }

  /** Releases every caught request, in sending order; later requests are still held. */
  releaseAll(): void {
    this.held.forEach((_, index) => this.release(index));
  }

  /** Releases everything and stops holding. */
  close(): void {
    this.releaseAll();
    this.closed = true;
    this.onClose();
  }
}

/** The shell's side of the bridge for one page. */
export class BridgeShim {
  private readonly callLog: Call[] = [];
  private readonly gates = new Map<string, Gate>();
  private readonly answers = new Map<string, (args: Record<string, unknown>) => Answer | Promise<Answer>>();
  private readonly subscriptions: { event: string; id: number }[] = [];
  private nextSubscription = 1;
  private poll: ((envelope: Envelope) => void) | null = null;
  private queued: { event: string; payload: unknown }[] = [];
  // Replies that wait until the page has taken the events sent before them.
  private waitingForPoll: (() => void)[] = [];
  private eventsInFlight = false;
  readonly violations: string[] = [];

  constructor(private readonly host: HostProcess) {
    host.onEvent((event) => this.hear(event.event, event.payload));
  }

  async install(page: Page): Promise<void> {
    await page.exposeBinding(BINDING, (_source, message: unknown) => this.receive(message));
    await page.exposeBinding(VIOLATION_BINDING, (_source, text: string) => {
      this.violations.push(text);
    });
    const channel = `(function () {
  var send = window.${BINDING};
  var report = window.${VIOLATION_BINDING};
  document.addEventListener("securitypolicyviolation", function (e) {
    report(e.violatedDirective + " blocked " + (e.blockedURI || "inline") + " at " + e.sourceFile + ":" + e.lineNumber);
  }, true);
  var handler = Object.freeze({ postMessage: function (message) { return send(message); } });
  var webkit = Object.freeze({ messageHandlers: Object.freeze({ tarvokseal: handler }) });
  Object.defineProperty(window, "webkit", { value: webkit, writable: false, configurable: false });
})();
`;
    await page.addInitScript({ content: channel + shellBridgeScript() });
    page.on("framenavigated", (frame) => {
      if (frame === page.mainFrame()) this.reset();
    });
  }

  calls(cmd?: string): Call[] {
    return this.callLog.filter((call) => cmd === undefined || call.cmd === cmd).map((call) => ({ ...call }));
  }

  gate(cmd: string): Gate {
    if (this.gates.has(cmd)) throw new Error(`gate ${cmd} is already open`);
    const gate = new Gate(cmd, () => this.gates.delete(cmd));
    this.gates.set(cmd, gate);
    return gate;
  }

  /** Answers `cmd` with `answer` instead of asking the host (until `answer(cmd, undefined)`). */
  answer(cmd: string, answer: Answer | ((args: Record<string, unknown>) => Answer | Promise<Answer>) | undefined): void {
    if (answer === undefined) this.answers.delete(cmd);
    else this.answers.set(cmd, typeof answer === "function" ? answer : () => answer);
  }

  // Like the shell, answers the envelope as its JSON text (no envelope: no answer at all).
  private async receive(message: unknown): Promise<string | null> {
    if (!LOG) return wire(await this.answerMessage(message));
    const started = Date.now();
    const text = JSON.stringify(message).slice(0, 200);
    console.log(`shim <- ${text}`);
    const envelope = await this.answerMessage(message);
    console.log(`shim -> ${JSON.stringify(envelope).slice(0, 200)} (${text.slice(0, 60)}, ${Date.now() - started} ms)`);
    return wire(envelope);
  }

  private async answerMessage(message: unknown): Promise<Envelope> {
    if (message === null || typeof message !== "object") return refusal("The page may not use the shell.");
    const m = message as Record<string, unknown>;
    switch (m.op) {
      case "invoke":
        return this.invoke(m);
      case "subscribe": {
        if (typeof m.event !== "string" || m.event === "") return refusal("subscribe needs an event name.");
        const id = this.nextSubscription++;
        this.subscriptions.push({ event: m.event, id });
        return { ok: true, value: id };
      }
      case "unsubscribe": {
        if (typeof m.event !== "string" || typeof m.id !== "number") {
          return refusal("unsubscribe needs an event name and a subscription id.");
        }
        const at = this.subscriptions.findIndex((s) => s.event === m.event && s.id === m.id);
        if (at >= 0) this.subscriptions.splice(at, 1);
        return { ok: true, value: null };
      }
      case "events":
        return this.waitForEvents();
      default:
        return refusal("The shell does not permit this operation.");
    }
  }

  private async invoke(m: Record<string, unknown>): Promise<Envelope> {
    if (typeof m.cmd !== "string" || m.cmd === "") return refusal("A command needs a name.");
    const cmd = m.cmd;
    let args: unknown;
    try {
      args = typeof m.args === "string" ? JSON.parse(m.args) : undefined;
    } catch {
      args = undefined;
    }
    if (args === null || typeof args !== "object" || Array.isArray(args)) {
      return refusal(`Invalid arguments for command ${cmd}: expected an object.`);
    }
    const record = args as Record<string, unknown>;
    this.callLog.push({ cmd, args: record });
    const answer = this.answers.get(cmd);
    let reply: Promise<Answer> = answer ? Promise.resolve(answer(record)) : this.host.request(cmd, record);
    const gate = this.gates.get(cmd);
    if (gate) reply = gate.hold(reply);
    const settled = await reply;
    await this.afterPendingEvents();
    if (settled === null) return null; // no envelope: the bridge's own "The shell gave no answer."
    return "err" in settled ? { ok: false, error: settled.err } : { ok: true, value: settled.ok };
  }

  // An event the host sent goes to the page before any reply that came after it.
  private hear(event: string, payload: unknown): void {
    if (!this.subscriptions.some((s) => s.event === event)) return;
    this.queued.push({ event, payload });
    this.flush();
  }

  private waitForEvents(): Promise<Envelope> {
    // A new wait means the page has run the handlers of the batch before it.
    if (this.poll) this.poll({ ok: true, value: [] });
    this.eventsInFlight = false;
    const waiting = this.waitingForPoll;
    this.waitingForPoll = [];
    const next = new Promise<Envelope>((resolve) => (this.poll = resolve));
    this.flush();
    if (!this.eventsInFlight) waiting.forEach((go) => go());
    else this.waitingForPoll.unshift(...waiting);
    return next;
  }

  private flush(): void {
    if (!this.poll || this.queued.length === 0) return;
    const batch = this.queued;
    this.queued = [];
    const poll = this.poll;
    this.poll = null;
    this.eventsInFlight = true;
    poll({ ok: true, value: batch });
  }

  private afterPendingEvents(): Promise<void> {
    if (this.queued.length === 0 && !this.eventsInFlight) return Promise.resolve();
    // A page that no longer waits for events cannot take them; its replies still go out.
    return new Promise((resolve) => {
      const timer = setTimeout(resolve, 2000);
      this.waitingForPoll.push(() => {
        clearTimeout(timer);
        resolve();
      });
    });
  }

  // A new document starts with no subscriptions, like the shell's page state.
  private reset(): void {
    this.subscriptions.length = 0;
    this.queued = [];
    this.poll = null;
    this.eventsInFlight = false;
    const waiting = this.waitingForPoll;
    this.waitingForPoll = [];
    waiting.forEach((go) => go());
  }
}

function wire(envelope: Envelope): string | null {
  return envelope === null ? null : JSON.stringify(envelope);
}

function refusal(text: string): Envelope {
  return { ok: false, error: text };
}
