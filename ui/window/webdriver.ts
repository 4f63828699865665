// webdriver.ts — a small W3C WebDriver client over fetch, for WebKitWebDriver: the driver
// process, one session, its elements. Knows nothing of this program's screens.
import { spawn, type ChildProcess } from "node:child_process";
import { createServer } from "node:net";

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

/** W3C key codes for sendKeys. */
export const Keys = {
  Enter: "\uE007",
  Escape: "\uE00C",
  Tab: "\uE004",
  Backspace: "\uE003",
  Space: "\uE00D",
  Control: "\uE009",
  Shift: "\uE008",
  ArrowDown: "\uE015",
  ArrowUp: "\uE013",
  Home: "\uE011",
  End: "\uE010",
  Delete: "\uE017",
} as const;

export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
  }
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      const port = typeof address === "object" && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function request(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(base + path, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  let parsed: { value?: unknown } = {};
  try {
    parsed = text ? JSON.parse(text) : {};
  } catch {
    throw new WebDriverError("unreadable reply", `${method} ${path} -> ${response.status}: ${text.slice(0, 200)}`);
  }
  const value = parsed.value as { error?: string; message?: string } | undefined;
  if (!response.ok || (value && typeof value === "object" && typeof value.error === "string")) {
    throw new WebDriverError(value?.error ?? String(response.status), `${method} ${path}: ${value?.message ?? text}`);
  }
  return parsed.value;
}

/** One WebKitWebDriver process on a free local port. */
export class Driver {
  private constructor(
    readonly base: string,
    private readonly child: ChildProcess,
    private readonly log: () => string,
  ) {}

  static async start(binary = process.env.WEBKIT_WEBDRIVER ?? "WebKitWebDriver"): Promise<Driver> {
    const port = await freePort();
    let output = "";
    // The program's web processes would otherwise still be writing a shader cache into the
    // test's folder while it is removed.
    const child = spawn(binary, [`--port=${port}`, "--host=127.0.0.1"], {
      stdio: ["ignore", "pipe", "pipe"],
      env: { ...process.env, MESA_SHADER_CACHE_DISABLE: "true" },
    });
    child.stdout?.on("data", (chunk) => (output += chunk));
    child.stderr?.on("data", (chunk) => (output += chunk));
    const base = `http://127.0.0.1:${port}`;
    const driver = new Driver(base, child, () => output);
    for (let attempt = 0; attempt < 100; attempt++) {
      try {
        const status = (await request(base, "GET", "/status")) as { ready?: boolean };
        if (status.ready !== false) return driver;
      } catch {
        // not listening yet
      }
      if (child.exitCode !== null) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    child.kill();
    throw new Error(`WebKitWebDriver did not start: ${output}`);
  }

  output(): string {
    return this.log();
  }

  async newSession(capabilities: object): Promise<Session> {
    const value = (await request(this.base, "POST", "/session", { capabilities })) as { sessionId: string };
    return new Session(`${this.base}/session/${value.sessionId}`);
  }

  async stop(): Promise<void> {
    if (this.child.exitCode !== null) return;
    const exited = new Promise((resolve) => this.child.once("exit", resolve));
    this.child.kill("SIGTERM");
    const timer = setTimeout(() => this.child.kill("SIGKILL"), 5000);
    await exited;
    clearTimeout(timer);
  }
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export class Session {
  constructor(readonly base: string) {}

  send(method: string, path: string, body?: unknown): Promise<unknown> {
    return request(this.base, method, path, body);
  }

  /** Runs a function body in the page; arguments as `arguments[i]`, elements pass both ways. */
  async execute<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    const value = await this.send("POST", "/execute/sync", { script, args: args.map(toWire) });
    return fromWire(this, value) as T;
  }

  /** The same for a body that ends by calling `arguments[arguments.length - 1](result)`. */
  async executeAsync<T = unknown>(script: string, ...args: unknown[]): Promise<T> {
    const value = await this.send("POST", "/execute/async", { script, args: args.map(toWire) });
    return fromWire(this, value) as T;
  }

  async find(selector: string, using = "css selector"): Promise<Element> {
    const value = (await this.send("POST", "/element", { using, value: selector })) as Record<string, string>;
    return new Element(this, value[ELEMENT_KEY]);
  }

  async findAll(selector: string, using = "css selector"): Promise<Element[]> {
    const values = (await this.send("POST", "/elements", { using, value: selector })) as Record<string, string>[];
    return values.map((value) => new Element(this, value[ELEMENT_KEY]));
  }

  async active(): Promise<Element> {
    const value = (await this.send("GET", "/element/active")) as Record<string, string>;
    return new Element(this, value[ELEMENT_KEY]);
  }

  async windowRect(): Promise<Rect> {
    return (await this.send("GET", "/window/rect")) as Rect;
  }

  async setWindowRect(rect: Partial<Rect>): Promise<Rect> {
    return (await this.send("POST", "/window/rect", rect)) as Rect;
  }

  async url(): Promise<string> {
    return (await this.send("GET", "/url")) as string;
  }

  async navigate(url: string): Promise<void> {
    await this.send("POST", "/url", { url });
  }

  /** Key strokes to whatever has the focus. */
  async keys(text: string): Promise<void> {
    const actions = [...text].flatMap((key) => [
      { type: "keyDown", value: key },
      { type: "keyUp", value: key },
    ]);
    await this.send("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
    await this.send("DELETE", "/actions");
  }

  /** The text of the open user prompt (alert, confirm); fails while none is open. */
  async alertText(): Promise<string> {
    return (await this.send("GET", "/alert/text")) as string;
  }

  async acceptAlert(): Promise<void> {
    await this.send("POST", "/alert/accept", {});
  }

  async dismissAlert(): Promise<void> {
    await this.send("POST", "/alert/dismiss", {});
  }

  async delete(): Promise<void> {
    await this.send("DELETE", "");
  }
}

export class Element {
  constructor(
    readonly session: Session,
    readonly id: string,
  ) {}

  private call(method: string, path: string, body?: unknown): Promise<unknown> {
    return this.session.send(method, `/element/${this.id}${path}`, body);
  }

  async click(): Promise<void> {
    await this.call("POST", "/click", {});
  }

  /** Types into the element (focusing it first), keeping what it holds. */
  async type(text: string): Promise<void> {
    await this.call("POST", "/value", { text });
  }

  async clear(): Promise<void> {
    await this.call("POST", "/clear", {});
  }

  async text(): Promise<string> {
    return (await this.call("GET", "/text")) as string;
  }

  async attribute(name: string): Promise<string | null> {
    return (await this.call("GET", `/attribute/${encodeURIComponent(name)}`)) as string | null;
  }

  async property<T = unknown>(name: string): Promise<T> {
    return (await this.call("GET", `/property/${encodeURIComponent(name)}`)) as T;
  }

  async enabled(): Promise<boolean> {
    return (await this.call("GET", "/enabled")) as boolean;
  }

  async displayed(): Promise<boolean> {
    return (await this.call("GET", "/displayed")) as boolean;
  }

  async rect(): Promise<Rect> {
    return (await this.call("GET", "/rect")) as Rect;
  }
}

function toWire(value: unknown): unknown {
  return value instanceof Element ? { [ELEMENT_KEY]: value.id } : value;
}

function fromWire(session: Session, value: unknown): unknown {
  if (Array.isArray(value)) return value.map((item) => fromWire(session, item));
  if (value && typeof value === "object") {
    const record = value as Record<string, unknown>;
    if (typeof record[ELEMENT_KEY] === "string") return new Element(session, record[ELEMENT_KEY] as string);
    return Object.fromEntries(Object.entries(record).map(([key, item]) => [key, fromWire(session, item)]));
  }
  return value;
}
