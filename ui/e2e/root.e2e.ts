// The application root in Chromium: locking (idle and by the button), the activity ping, the
// toast's timers on the page clock, reduced motion, forced colours, the light theme and the
// smallest window.
import type { Page } from "@playwright/test";
import { test, expect, DEFAULT_PASSWORD, pausePageClock } from "./fixtures";
import { lockScreen } from "./lock-steps";

const START = new Date("2026-03-02T09:00:00Z").getTime();

async function openOnPageClock(app: { page: Page; open(): Promise<void> }): Promise<void> {
  await app.page.clock.install({ time: START });
  await app.open();
  await pausePageClock(app.page);
}

test.describe("locking", () => {
  test.beforeEach(async ({ seed }) => {
    await seed.create();
  });

  test("the idle lock closes an open dialog, shows the unlock form and the message stays", async ({ app, host }) => {
    await openOnPageClock(app);
    const lock = lockScreen(app.page);
    await app.page.getByRole("button", { name: "Settings" }).click();
    const settings = app.page.getByRole("dialog", { name: "Settings" });
    await expect(settings).toBeVisible();

    const { auto_lock_min } = await host.call<{ auto_lock_min: number }>("get_settings");
    await host.advance(auto_lock_min * 60 + 1);
    // The idle check runs on every fifteenth wake.
    await host.tick(15);
    await expect(lock.unlockPassword).toBeVisible();
    await expect(settings).toHaveCount(0);
    await expect(lock.toast).toHaveText("Vault locked due to inactivity.");
    await app.page.clock.runFor(10_000);
    await expect(lock.toast).toHaveText("Vault locked due to inactivity.");
    await expect(lock.status).toHaveText("Vault locked due to inactivity.");
    expect(await host.call("vault_status")).toEqual({ exists: true, unlocked: false });
  });

  test("the Lock button leaves \"Vault locked.\" for 3000 ms; the status region keeps it", async ({ app, host }) => {
    await openOnPageClock(app);
    const lock = lockScreen(app.page);
    await lock.lockButton.click();
    await expect(lock.unlockPassword).toBeVisible();
    await expect(lock.toast).toHaveText("Vault locked.");
    await app.page.clock.runFor(2999);
    await expect(lock.toast).toHaveText("Vault locked.");
    await app.page.clock.runFor(1);
    await expect(lock.toast).toHaveCount(0);
    await expect(lock.status).toHaveText("Vault locked.");
    expect(await host.call("vault_status")).toEqual({ exists: true, unlocked: false });
  });

  test("a second success 2 s after the first lasts a further 3000 ms", async ({ app }) => {
    await openOnPageClock(app);
    const lock = lockScreen(app.page);
    await lock.lockButton.click();
    await expect(lock.toast).toHaveText("Vault locked.");
    await app.page.clock.runFor(2000);
    await lock.unlockPassword.fill(DEFAULT_PASSWORD);
    await lock.unlockPassword.press("Enter");
    await lock.lockButton.click();
    await expect(lock.unlockPassword).toBeVisible();
    await expect(lock.toast).toHaveText("Vault locked.");
    await app.page.clock.runFor(2999);
    await expect(lock.toast).toHaveText("Vault locked.");
    await app.page.clock.runFor(1);
    await expect(lock.toast).toHaveCount(0);
  });

  test("a lock that fails keeps the vault open with the fallback text, which stays", async ({ app }) => {
    app.answer("lock", { err: { code: "Io", message: "" } });
    await openOnPageClock(app);
    const lock = lockScreen(app.page);
    await lock.lockButton.click();
    await expect(lock.toast).toHaveText("Failed to lock.");
    await app.page.clock.runFor(5000);
    await expect(lock.toast).toHaveText("Failed to lock.");
    await expect(lock.lockButton).toBeVisible();
  });
});

test.describe("activity ping", () => {
  const ROWS = [
    { name: "two presses 10 s apart send one ping", gaps: [10_000], unlocked: true, pings: 1 },
    { name: "a press 15 s after a ping sends none", gaps: [15_000], unlocked: true, pings: 1 },
    { name: "a press 15.001 s after a ping sends one", gaps: [15_001], unlocked: true, pings: 2 },
    { name: "presses 8 s apart send one ping per 15 s", gaps: [8_000, 8_000, 8_000], unlocked: true, pings: 2 },
    { name: "presses on the lock screen send none", gaps: [20_000, 20_000], unlocked: false, pings: 0 },
  ];
  for (const row of ROWS) {
    test(row.name, async ({ app, seed }) => {
      await seed.create();
      if (!row.unlocked) await seed.lock();
      await openOnPageClock(app);
      const lock = lockScreen(app.page);
      await (row.unlocked ? lock.lockButton : lock.unlockPassword).waitFor();
      await app.page.keyboard.press("Shift");
      for (const gap of row.gaps) {
        await app.page.clock.runFor(gap);
        if (gap % 2) await app.page.keyboard.press("Shift");
        else await app.page.mouse.down({ button: "left" }).then(() => app.page.mouse.up());
      }
      await expect.poll(() => app.calls("activity").length).toBe(row.pings);
      await app.page.clock.runFor(100);
      expect(app.calls("activity")).toHaveLength(row.pings);
    });
  }
});

test.describe("look", () => {
  test("reduced motion makes every transition and the toast's entrance 0 ms", async ({ app, seed }) => {
    await app.page.emulateMedia({ reducedMotion: "reduce" });
    await seed.create();
    app.answer("lock", { err: "Locking failed here." });
    await app.open();
    await lockScreen(app.page).lockButton.click();
    await expect(lockScreen(app.page).toast).toHaveText("Locking failed here.");
    const motion = await app.page.evaluate(() => {
      const root = getComputedStyle(document.documentElement);
      const wrapper = document.querySelector(".toast-wrapper")!;
      return {
        fast: root.getPropertyValue("--t-fast").trim(),
        med: root.getPropertyValue("--t-med").trim(),
        toast: getComputedStyle(wrapper).animationDuration,
      };
    });
    expect(motion).toEqual({ fast: "0ms", med: "0ms", toast: "0s" });
  });

  test("reduced motion stops the lock screen's ambient drift", async ({ app }) => {
    await app.page.emulateMedia({ reducedMotion: "reduce" });
    await app.open();
    await lockScreen(app.page).createPassword.waitFor();
    const drift = await app.page.locator(".ambient-field").evaluate((el) => getComputedStyle(el).animationName);
    expect(drift).toBe("none");
  });

  test("forced colours draw the wordmark in CanvasText", async ({ app }) => {
    await app.page.emulateMedia({ forcedColors: "active" });
    await app.open();
    const wordmark = app.page.getByRole("heading", { name: "Tarvokseal" });
    await wordmark.waitFor();
    const colours = await wordmark.evaluate((el) => {
      const probe = document.createElement("span");
      probe.style.color = "CanvasText";
      document.body.append(probe);
      const canvasText = getComputedStyle(probe).color;
      probe.remove();
      const style = getComputedStyle(el);
      return { canvasText, color: style.color, fill: style.webkitTextFillColor, image: style.backgroundImage };
    });
    expect(colours).toEqual({ canvasText: colours.canvasText, color: colours.canvasText, fill: colours.canvasText, image: "none" });
  });

  // Sound form: the light theme keeps each text at 4.5:1 or better (3:1 for large text), and
  // never below what the dark theme gives it (the small print is dimmed on purpose in both).
  for (const form of ["create", "unlock"] as const) {
    test(`under the light theme every text of the ${form} screen stays readable`, async ({ app, seed }) => {
      if (form === "unlock") {
        await seed.create();
        await seed.lock();
      }
      await app.open();
      await app.page.locator(".lock-form").waitFor();
      const ratios: Record<string, Record<string, number>> = {};
      for (const theme of ["dark", "light"]) {
        await app.page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
        const measured = await app.page.evaluate(textContrasts, ".lock-card, .lock-screen-credits");
        ratios[theme] = Object.fromEntries(measured.map((m) => [m.text, m.ratio]));
        ratios.need = Object.fromEntries(measured.map((m) => [m.text, m.large ? 3 : 4.5]));
      }
      const poor = Object.entries(ratios.light)
        .filter(([text, ratio]) => ratio < Math.min(ratios.need[text], ratios.dark[text] ?? 4.5))
        .map(([text, ratio]) => `${text}: ${ratio.toFixed(2)} (dark ${ratios.dark[text]?.toFixed(2)})`);
      expect(poor).toEqual([]);
      expect(Object.keys(ratios.light).length).toBeGreaterThan(4);
    });
  }

  test("at 720x480 every control of the create form can be scrolled to; the page itself does not scroll", async ({ app }) => {
    await app.page.setViewportSize({ width: 720, height: 480 });
    await app.open();
    const lock = lockScreen(app.page);
    const controls = [lock.createPassword, lock.confirmPassword, lock.acknowledge, lock.createButton, lock.restoreButton];
    for (const control of controls) {
      await control.scrollIntoViewIfNeeded();
      await expect(control).toBeInViewport({ ratio: 1 });
    }
    await app.page.getByRole("heading", { name: "Tarvokseal" }).scrollIntoViewIfNeeded();
    await expect(app.page.getByRole("heading", { name: "Tarvokseal" })).toBeInViewport({ ratio: 1 });
    const page = await app.page.evaluate(() => ({
      scrolls: document.scrollingElement!.scrollHeight > innerHeight,
      y: scrollY,
    }));
    expect(page).toEqual({ scrolls: false, y: 0 });
  });
});

// Runs in the page: the contrast of each text under `selector` with the colour behind it
// (backgrounds composited up the tree, opacity included; gradient text by its weakest stop),
// and whether it is large text (24px, or 18.66px bold).
// Disabled controls, placeholders and hidden decoration are left out, as contrast rules do.
function textContrasts(selector: string): { text: string; ratio: number; large: boolean }[] {
  type Rgba = [number, number, number, number];
  const parseAll = (text: string): Rgba[] =>
    [...text.matchAll(/rgba?\(([^)]+)\)/g)].map((m) => {
      const p = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
      return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
    });
  const parse = (text: string): Rgba => parseAll(text)[0] ?? [0, 0, 0, 0];
  const over = (top: Rgba, bottom: Rgba): Rgba => {
    const a = top[3] + bottom[3] * (1 - top[3]);
    if (a === 0) return [0, 0, 0, 0];
    const mix = (i: number) => (top[i] * top[3] + bottom[i] * bottom[3] * (1 - top[3])) / a;
    return [mix(0), mix(1), mix(2), a];
  };
  const luminance = ([r, g, b]: Rgba) => {
    const lin = (c: number) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
  };
  const contrast = (a: Rgba, b: Rgba) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const behind = (el: Element): Rgba => {
    const chain: Element[] = [];
    for (let e: Element | null = el; e; e = e.parentElement) chain.push(e);
    let colour: Rgba = [255, 255, 255, 1];
    for (const e of chain.reverse()) {
      const style = getComputedStyle(e);
      if (style.backgroundClip === "text" || style.webkitBackgroundClip === "text") continue;
      colour = over(parse(style.backgroundColor), colour);
    }
    return colour;
  };
  const opacity = (el: Element) => {
    let o = 1;
    for (let e: Element | null = el; e; e = e.parentElement) o *= Number(getComputedStyle(e).opacity);
    return o;
  };
  const result: { text: string; ratio: number; large: boolean }[] = [];
  for (const root of document.querySelectorAll(selector)) {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent?.trim();
      const el = node.parentElement;
      if (!text || !el || el.closest("[disabled], [aria-hidden=true]")) continue;
      const style = getComputedStyle(el);
      const bg = behind(el);
      const fill = parse(style.webkitTextFillColor || style.color);
      const inks = fill[3] === 0 ? parseAll(style.backgroundImage) : [fill];
      const o = opacity(el);
      const ratio = Math.min(...inks.map((ink) => contrast(over([ink[0], ink[1], ink[2], ink[3] * o], bg), bg)));
      const size = parseFloat(style.fontSize);
      const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
      result.push({ text: text.slice(0, 40), ratio, large });
    }
  }
  return result;
}
