// driver.ts — the real-window tier: the test build of the program (the probe, in its
// automation mode) started by WebKitWebDriver with a fresh data folder, and the helpers the
// window tests use: find, click, type, run a script in the page, resize, theme, screenshots
// (taken from the X display). Runs under tests/platform_linux/with_display.sh (Xvfb + a private
// D-Bus), one window at a time.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { test as base, expect } from "@playwright/test";
import { Driver, Element, Keys, Session } from "./webdriver";

export { expect, Keys, Element };

const here = path.dirname(fileURLToPath(import.meta.url));
const SOURCE_DIR = path.resolve(here, "../..");

export const PROBE_BINARY =
  process.env.VAULT_PROBE_BIN ?? path.join(SOURCE_DIR, "build/default/tests/platform_linux/tarvokseal-vault-probe");
export const SCREENS_DIR = process.env.VAULT_SCREENS_DIR ?? path.join(SOURCE_DIR, "build/default/screens");

export type Theme = "dark" | "light";
export const THEMES: Theme[] = ["dark", "light"];
export const SIZES = [
  { width: 1040, height: 680 },
  { width: 720, height: 480 },
] as const;

export interface WaitOptions {
  timeout?: number;
  message?: string;
}

/** Polls `probe` until it answers something truthy; answers that. */
export async function waitUntil<T>(probe: () => Promise<T>, options: WaitOptions = {}): Promise<NonNullable<T>> {
  // Generous for a two-core machine: a wait that is met returns at once.
  const deadline = Date.now() + (options.timeout ?? 30_000);
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value as NonNullable<T>;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`${options.message ?? "condition"} not met in time${last ? `: ${String(last)}` : ""}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** Waits until `when` (milliseconds since the epoch); at once if that has passed. */
export const sleepUntil = (when: number) => new Promise((resolve) => setTimeout(resolve, Math.max(0, when - Date.now())));

/** How late after its deadline a timed clear may rightly land: a timer or the back end's
 *  once-a-second check, then the clipboard's round trip through the main loop. */
export const CLEAR_SLACK_MS = 3000;

/**
 * Reads `read` every `every` ms until `holds` no longer accepts what it answers, or until
 * `until` (ms since the epoch) has passed. Answers the last answer and when its read returned,
 * so a change seen at `seenAt` happened no later than that: a test can bound it from both sides
 * by the moments it measured, instead of sleeping a fixed time and hoping the machine kept up.
 */
export async function watchUntilChanged<T>(
  read: () => T,
  holds: (value: T) => boolean,
  until: number,
  every = 500,
): Promise<{ value: T; seenAt: number }> {
  for (;;) {
    const value = read();
    const seenAt = Date.now();
    if (!holds(value) || seenAt > until) return { value, seenAt };
    await new Promise((resolve) => setTimeout(resolve, every));
  }
}

// Finds by what the user sees: the accessible name of buttons and the labels of fields.
const FIND_BY_NAME = `
const [role, name] = arguments;
const norm = (t) => (t || "").replace(/\\s+/g, " ").trim();
const labelOf = (el) => {
  if (el.getAttribute("aria-label")) return el.getAttribute("aria-label");
  const by = el.getAttribute("aria-labelledby");
  if (by) return by.split(/\\s+/).map((id) => document.getElementById(id)?.textContent || "").join(" ");
  if (el.labels && el.labels.length) return [...el.labels].map((l) => l.textContent).join(" ");
  return el.textContent;
};
const selectors = {
  button: "button, [role=button]",
  field: "input, textarea, select",
  checkbox: "input[type=checkbox], [role=checkbox]",
  dialog: "dialog[open], [role=dialog]",
  text: "body *",
};
const visible = (el) => el.getClientRects().length > 0;
const found = [...document.querySelectorAll(selectors[role])].filter(
  (el) => visible(el) && (role === "text" ? norm(el.textContent) === name && ![...el.children].some((c) => norm(c.textContent) === name) : norm(labelOf(el)) === name));
return found[0] || null;
`;

export class WindowApp {
  constructor(
    readonly session: Session,
    readonly dataHome: string,
  ) {}

  /** The vault's folder of this run (the program's data folder under the fresh XDG data home). */
  get dataDir(): string {
    return path.join(this.dataHome, "data", "com.tarvokseal.vault");
  }

  exec<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    return this.session.execute<T>(script, ...args);
  }

  find(css: string): Promise<Element> {
    return this.session.find(css);
  }

  /** Waits for a visible element by role and accessible name (button, field, checkbox, dialog, text). */
  async get(role: "button" | "field" | "checkbox" | "dialog" | "text", name: string, options: WaitOptions = {}) {
    return waitUntil(() => this.exec<Element | null>(FIND_BY_NAME, role, name), {
      message: `${role} "${name}"`,
      ...options,
    });
  }

  button(name: string, options?: WaitOptions) {
    return this.get("button", name, options);
  }

  field(label: string, options?: WaitOptions) {
    return this.get("field", label, options);
  }

  text(text: string, options?: WaitOptions) {
    return this.get("text", text, options);
  }

  /** Waits for an element matching `css`. */
  waitFor(css: string, options: WaitOptions = {}): Promise<Element> {
    return waitUntil(() => this.exec<Element | null>("return document.querySelector(arguments[0]);", css), {
      message: css,
      ...options,
    });
  }

  async gone(role: "button" | "field" | "checkbox" | "dialog" | "text", name: string, options: WaitOptions = {}) {
    await waitUntil(async () => (await this.exec(FIND_BY_NAME, role, name)) === null, {
      message: `${role} "${name}" gone`,
      ...options,
    });
  }

  async click(role: "button" | "checkbox", name: string): Promise<void> {
    await (await this.get(role, name)).click();
  }

  /** Presses the keys together (a chord), then lets them go in reverse order. */
  async chord(...keys: string[]): Promise<void> {
    const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...[...keys].reverse().map((value) => ({ type: "keyUp", value }))];
    await this.session.send("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await this.session.send("DELETE", "/actions");
  }

  /** The focused element's accessible name (its label or text) and the title of the dialog it lies in. */
  focused(): Promise<{ name: string; dialog: string | null }> {
    return this.exec(`const el = document.activeElement;
      return { name: (el.getAttribute("aria-label") || el.textContent || "").replace(/\\s+/g, " ").trim(), dialog: el.closest("dialog")?.getAttribute("aria-label") ?? null };`);
  }

  /** Types into the field with that label. */
  async fill(label: string, text: string): Promise<void> {
    const field = await this.field(label);
    await field.clear();
    await field.type(text);
  }

  /** Waits until two animation frames have passed, so a screenshot shows the latest change.
   * WebKit may hold frames back from a view it thinks hidden (right after a native dialog):
   * a second's timer then ends the wait, and answers false. */
  async frames(count = 2): Promise<boolean> {
    return this.session.executeAsync<boolean>(
      `const done = arguments[arguments.length - 1]; let n = arguments[0];
       setTimeout(() => done(false), 1000);
       const step = () => (--n <= 0 ? done(true) : requestAnimationFrame(step)); requestAnimationFrame(step);`,
      count,
    );
  }

  async setTheme(theme: Theme): Promise<void> {
    await this.exec(
      `localStorage.setItem("theme", arguments[0]); document.documentElement.setAttribute("data-theme", arguments[0]);`,
      theme,
    );
  }

  /** Resizes the window so that the page gets exactly width x height. */
  async resize(width: number, height: number): Promise<void> {
    await this.session.setWindowRect({ width, height });
    await waitUntil(
      async () => {
        const size = await this.exec<{ w: number; h: number }>("return { w: innerWidth, h: innerHeight };");
        return size.w === width && size.h === height;
      },
      { message: `page at ${width}x${height}` },
    );
  }

  /** The window's pixels as the X display shows them, PNG. WebDriver's own screenshot never
   *  returns from a view drawn without compositing; the display is also what users see. */
  async screenshot(): Promise<Buffer> {
    if (!(await this.frames())) {
      // The view drew nothing for a second: raise and focus its window, as a desktop would
      // after a dialog, and wait for a frame that shows the page as it is now.
      const id = await this.windowId();
      xdo("windowraise", id);
      xdo("windowfocus", "--sync", id);
      await this.frames();
    }
    // The page's frame reaches the window on the program's next GTK frame.
    await sleep(PAINT_SETTLE_MS);
    return execFileSync("import", ["-silent", "-window", await this.windowId(), "png:-"], {
      maxBuffer: 64 << 20,
      timeout: 20_000,
    });
  }

  /** The program's main X window: the one of its process on screen at the page's size. */
  async windowId(): Promise<string> {
    const size = await this.exec<{ w: number; h: number }>("return { w: innerWidth, h: innerHeight };");
    for (const pid of programPids(this.dataHome)) {
      let ids: string[] = [];
      try {
        ids = xdo("search", "--onlyvisible", "--pid", String(pid)).split("\n").filter(Boolean);
      } catch {
        continue;  // no window of this process
      }
      for (const id of ids) {
        const geometry = xdo("getwindowgeometry", "--shell", id);
        if (geometry.includes(`WIDTH=${size.w}\n`) && geometry.includes(`HEIGHT=${size.h}\n`)) return id;
      }
    }
    throw new Error(`no window of the program at ${size.w}x${size.h} on the display`);
  }

  /** Checks the screen's layout at both sizes (nothing sticks out sideways, every control in
   *  reach) and, with VAULT_SCREENSHOTS=1, writes <name>-<theme>-<W>x<H>.png for both themes
   *  and both sizes. `prepare` runs again at each size, for a panel that places itself on
   *  opening. Leaves dark at 1040x680. */
  async shot(name: string, prepare?: () => Promise<void>): Promise<string[]> {
    const written: string[] = [];
    for (const size of SIZES) {
      await this.resize(size.width, size.height);
      if (prepare) await prepare();
      await this.frames();
      expect(await this.exec<string[]>(LAYOUT_FAULTS), `${name} at ${size.width}x${size.height}`).toEqual([]);
      if (!SCREENSHOTS) continue;
      mkdirSync(SCREENS_DIR, { recursive: true });
      for (const theme of THEMES) {
        await this.setTheme(theme);
        const file = path.join(SCREENS_DIR, `${name}-${theme}-${size.width}x${size.height}.png`);
        writeFileSync(file, await this.screenshot());
        written.push(file);
      }
    }
    await this.resize(SIZES[0].width, SIZES[0].height);
    if (SCREENSHOTS) await this.setTheme("dark");
    return written;
  }
}

/** The pictures are for people to look at and assert nothing: taken only when asked. */
export const SCREENSHOTS = process.env.VAULT_SCREENSHOTS === "1";

/** Runs in the page: what on screen sticks out of the window sideways or out of its scrolling
 *  box, so that a user could not reach it. */
const LAYOUT_FAULTS = `
  const faults = [];
  const width = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > width + 1) faults.push("page is " + document.documentElement.scrollWidth + "px wide");
  const name = (el) => el.tagName.toLowerCase() + (el.id ? "#" + el.id : "") +
    (el.getAttribute("aria-label") ? "[" + el.getAttribute("aria-label") + "]" : "") +
    " " + (el.textContent || "").trim().slice(0, 30);
  for (const el of document.querySelectorAll('button, input, select, textarea, a[href], [role="option"], [role="tab"]')) {
    const box = el.getBoundingClientRect();
    if (box.width === 0 || box.height === 0 || el.closest(".sr-only, [hidden], [inert]")) continue;
    const style = getComputedStyle(el);
    if (style.visibility === "hidden" || style.opacity === "0") continue;
    let left = 0, right = width;
    for (let p = el.parentElement; p; p = p.parentElement) {
      const overflow = getComputedStyle(p).overflowX;
      if (overflow !== "visible") { const r = p.getBoundingClientRect(); left = Math.max(left, r.left); right = Math.min(right, r.right); break; }
    }
    if (box.left < left - 1 || box.right > right + 1) faults.push(name(el) + " at " + Math.round(box.left) + ".." + Math.round(box.right));
  }
  return faults;`;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export const xdo = (...args: string[]) => execFileSync("xdotool", args, { encoding: "utf8", timeout: 10_000 }).trim();

/** How long a frame the page has drawn may take to reach the X window after it. */
const PAINT_SETTLE_MS = 150;

const FILE_DIALOG_ATTEMPTS = 3;

/** Answers the program's native "Open Backup" or "Save Backup" dialog by typing the full path
 *  into it (xdotool), as a user may, and waits until the dialog has gone. */
export async function answerFileDialog(title: "Save Backup" | "Open Backup", file: string): Promise<void> {
  const dialogId = () => {
    try {
      return xdo("search", "--onlyvisible", "--name", `^${title}$`).split("\n")[0];
    } catch {
      return "";
    }
  };
  const id = await waitUntil(async () => dialogId(), { timeout: 20_000, message: `the "${title}" dialog` });
  // The chooser takes no answer before it has loaded its folder, and on a loaded machine that
  // can take longer than the pause: keys it got too early are lost, so the path is typed anew
  // (the focused entry selects what it holds) while the dialog stays.
  for (let attempt = 1; attempt <= FILE_DIALOG_ATTEMPTS; attempt++) {
    await sleep(1200 * attempt);
    try {
      xdo("windowfocus", id);
      await sleep(300);
      // The open dialog takes a typed location after Ctrl+L; the save dialog's name field has focus.
      xdo("key", title === "Open Backup" ? "ctrl+l" : "ctrl+a");
      await sleep(200);
      xdo("type", "--delay", "15", file);
      await sleep(300);
      xdo("key", "Return");
    } catch (error) {
      // The dialog went while the keys were typed: an earlier answer has taken.
      if (!dialogId()) return;
      throw error;
    }
    const closed = await waitUntil(async () => !dialogId(), { timeout: 10_000 }).catch(() => false);
    if (closed) return;
    console.log(`the "${title}" dialog stayed open after answer ${attempt}`);
  }
  throw new Error(`the "${title}" dialog did not close after ${FILE_DIALOG_ATTEMPTS} answers`);
}

// The program started on `dataHome` (its folder is in its arguments), by process id.
export function programPids(dataHome: string): number[] {
  try {
    return execFileSync("pgrep", ["-f", "--", `--data-home ${dataHome}`], { encoding: "utf8" })
      .split("\n")
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

async function programGone(dataHome: string): Promise<void> {
  const deadline = Date.now() + 15_000;
  while (programPids(dataHome).length > 0) {
    if (Date.now() > deadline) {
      for (const pid of programPids(dataHome)) process.kill(pid, "SIGKILL");
      await sleep(500);
      return;
    }
    await sleep(100);
  }
}

/** Starts the driver and the program with a fresh data home; `close` ends both. */
export async function launch(): Promise<{ app: WindowApp; close: () => Promise<void> }> {
  const dataHome = mkdtempSync(path.join(tmpdir(), "tarvokseal-window-"));
  const driver = await Driver.start();
  let session: Session;
  try {
    session = await driver.newSession({
      alwaysMatch: {
        "webkitgtk:browserOptions": { binary: PROBE_BINARY, args: ["--automation", "--data-home", dataHome] },
      },
    });
  } catch (error) {
    await driver.stop();
    throw new Error(`no WebDriver session: ${String(error)}\n${driver.output()}`);
  }
  const app = new WindowApp(session, dataHome);
  await waitUntil(() => app.exec<boolean>(`return !!document.querySelector("#app > *");`), {
    message: "the interface mounted",
    timeout: 20_000,
  });
  await app.setTheme("dark");
  return {
    app,
    close: async () => {
      try {
        await session.delete();
      } finally {
        await driver.stop();
        // The next window may start only once this one is gone: the program is one instance.
        await programGone(dataHome);
        rmSync(dataHome, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      }
    },
  };
}

/** The window tests' `test`: `win` is the running program, ended after the test. */
export const test = base.extend<{ win: WindowApp }>({
  win: async ({}, use) => {
    const { app, close } = await launch();
    await use(app);
    await close();
  },
});
