// fixtures.ts — what every browser test gets: `host` (its own vault-host and data folder),
// `seed` (a vault made or filled in one go), and `app` (the page with the shell's bridge on it,
// wired to that host). A test fails on any policy violation, page error or console error.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test as base, expect, type Page } from "@playwright/test";
import type { ItemInput, ItemSummary } from "../src/lib/api/types";
import { BridgeShim, type Answer, type Call, type Gate } from "./bridge-shim";
import { HostProcess, type HostEvent } from "./host-process";
import { seededLogins } from "./seed-data";

export { expect };
export type { Answer, Call, Gate, HostEvent };

export const DEFAULT_PASSWORD = "correct horse battery staple";

/** Stops the page's installed clock a moment after what it reads now: from here on only
 * `clock.runFor` moves it, so a loaded machine cannot run a countdown ahead of the test. */
export async function pausePageClock(page: Page): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + 1000);
      return;
    } catch (error) {
      // A stalled machine let that second pass before the pause arrived: read the clock again.
      if (attempt === 5 || !String(error).includes("fast-forward to the past")) throw error;
    }
  }
}

export interface Host {
  /** Resolves the command's ok value; rejects with its err value. Also takes `host.*` controls. */
  call<T = unknown>(cmd: string, args?: object): Promise<T>;
  /** Moves the host's monotonic and wall clocks together. */
  advance(seconds: number): Promise<void>;
  /** Runs ticker wakes (default one); resolves once they have run. */
  tick(wakes?: number): Promise<void>;
  /** The answers of the next save / open dialog (null: cancelled; an absent key keeps the last). */
  dialog(answers: { save?: string | null; open?: string | null }): Promise<void>;
  clipboard(): Promise<{ text: string | null; marks: { name: string; value: string }[] }>;
  /** The user copies something else (null: not text). */
  clipboardSet(text: string | null): Promise<void>;
  /** Ends the host at once, as a crash would: waiting and later calls get no reply. */
  kill(): Promise<void>;
  /** Every event the host has sent so far. */
  readonly events: HostEvent[];
  readonly dataDir: string;
  /** A folder of the test's own beside the data folder, for the files a user picks; removed after the test. */
  readonly scratch: string;
}

export interface Seed {
  /** Creates the vault (left unlocked, as create_vault leaves it). */
  create(password?: string): Promise<void>;
  /** Adds the items with one save (creating the vault with DEFAULT_PASSWORD when there is none); answers list_items. */
  items(list: ItemInput[], options?: { locked?: boolean }): Promise<ItemSummary[]>;
  /** `n` realistic logins, as `items`. */
  logins(n: number, options?: { locked?: boolean }): Promise<ItemSummary[]>;
  lock(): Promise<void>;
}

export interface App {
  readonly page: Page;
  /** Loads the page and waits for the root to mount. */
  open(): Promise<void>;
  /** Holds the replies of `cmd` until released (see Gate); one gate per command at a time. */
  gate(cmd: string): Gate;
  /** The commands the page sent (only `cmd`'s, when given), in order, with their arguments. */
  calls(cmd?: string): Call[];
  /** Answers `cmd` with this instead of the host (e.g. {err: "plain text"}); undefined ends it. */
  answer(cmd: string, answer: Answer | ((args: Record<string, unknown>) => Answer | Promise<Answer>) | undefined): void;
  /** Errors collected so far (policy violations, page errors, console errors). */
  errors(): string[];
}

// The shim speaks to the host process itself, behind the Host facade.
const processes = new WeakMap<Host, HostProcess>();
function hostProcessOf(host: Host): HostProcess {
  const child = processes.get(host);
  if (!child) throw new Error("host fixture without its process");
  return child;
}

const PAGE_URL = () => {
  const url = process.env.E2E_PAGE_URL;
  if (!url) throw new Error("E2E_PAGE_URL is not set: run through playwright.config.ts");
  return url;
};

export const test = base.extend<{ host: Host; seed: Seed; app: App }>({
  host: async ({}, use) => {
    const child = new HostProcess();
    const scratch = mkdtempSync(path.join(tmpdir(), "tarvokseal-files-"));
    const host: Host = {
      call: (cmd, args = {}) => child.call(cmd, args),
      advance: async (seconds) => void (await child.call("host.advance", { seconds })),
      tick: async (wakes = 1) => void (await child.call("host.tick", { wakes })),
      dialog: async (answers) => void (await child.call("host.dialog", answers)),
      clipboard: () => child.call("host.clipboard"),
      clipboardSet: async (text) => void (await child.call("host.clipboard_set", { text })),
      kill: () => child.kill(),
      events: child.events,
      dataDir: child.dataDir,
      scratch,
    };
    processes.set(host, child);
    await use(host);
    await child.stop();
    rmSync(scratch, { recursive: true, force: true });
  },

  seed: async ({ host }, use) => {
    let created = false;
    const seed: Seed = {
      create: async (password = DEFAULT_PASSWORD) => {
        await host.call("create_vault", { password });
        created = true;
      },
      items: async (list, options = {}) => {
        if (!created) {
          const status = await host.call<{ exists: boolean; unlocked: boolean }>("vault_status");
          if (!status.exists) await seed.create();
          else if (!status.unlocked) await host.call("unlock", { password: DEFAULT_PASSWORD });
          created = true;
        }
        await host.call("host.seed", { items: list });
        const summaries = await host.call<ItemSummary[]>("list_items");
        if (options.locked) await seed.lock();
        return summaries;
      },
      logins: (n, options) => seed.items(seededLogins(n), options),
      lock: async () => void (await host.call("lock")),
    };
    await use(seed);
  },

  app: async ({ page, host }, use) => {
    const shim = new BridgeShim(hostProcessOf(host));
    const errors: string[] = [];
    page.on("pageerror", (error) => errors.push(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() !== "error") return;
      const where = message.location().url;
      errors.push(`console error: ${message.text()}${where ? ` (${where})` : ""}`);
    });
    await shim.install(page);
    const app: App = {
      page,
      open: async () => {
        await page.goto(`${PAGE_URL()}/index.html`);
        await page.locator("#app > *").first().waitFor({ state: "attached" });
      },
      gate: (cmd) => shim.gate(cmd),
      calls: (cmd) => shim.calls(cmd),
      answer: (cmd, answer) => shim.answer(cmd, answer),
      errors: () => [...shim.violations.map((v) => `policy violation: ${v}`), ...errors],
    };
    await use(app);
    expect(app.errors(), "policy violations, page errors and console errors").toEqual([]);
  },
});

