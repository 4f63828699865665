// The TOTP card in a login's detail: codes from the host, the local countdown, the page's own
// clipboard, set-up and removal, and no code of one login ever shown under another.
import type { Page } from "@playwright/test";
import { test, expect, pausePageClock, type Seed } from "./fixtures";
import { HOST_START_SECONDS, totpCode } from "./rfc6238";

// Each test starts its own host and vault; a loaded machine needs more than the default.
test.describe.configure({ timeout: 90_000 });

const SECRET_A = "JBSWY3DPEHPK3PXP";
const SECRET_B = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
const URI_A = `otpauth://totp/Example:alice@example.com?secret=${SECRET_A}&issuer=Example`;
const URI_B = `otpauth://totp/Harbor:bob@example.org?secret=${SECRET_B}&issuer=Harbor`;

function login(title: string, totp_uri?: string) {
  return { kind: "password" as const, title, username: `${title.toLowerCase().replace(/ /g, ".")}@example.com`, password: `Strong-${title}-Pass-7731!`, totp_uri };
}

async function seedLogins(seed: Seed) {
  const items = await seed.items([login("Alpha Mail", URI_A), login("Bravo Cloud", URI_B), login("Acme Shop")]);
  return (title: string) => items.find((item) => item.title === title)!.id;
}

// The list selects its first row ("Acme Shop", no TOTP) when it loads; then this one is chosen.
async function openItem(page: Page, title: string) {
  await expect(page.locator(".detail-heading")).toHaveText("Acme Shop");
  await switchTo(page, title);
}

async function switchTo(page: Page, title: string) {
  await page.locator(".item-row", { hasText: title }).click();
  await expect(page.locator(".detail-heading")).toHaveText(title);
}

// Page timers stand still until a test moves them. The pause is taken from the installed
// clock's own reading: a fixed second after the install passes by on a loaded machine.
async function holdPageClock(page: Page) {
  await page.clock.install({ time: new Date("2026-03-01T09:00:00Z") });
  await pausePageClock(page);
}

const card = (page: Page) => page.locator(".totp-card");
const code = (page: Page) => page.locator(".totp-code");
const fill = (page: Page) => page.locator(".circle-fill");
const toast = (page: Page) => page.locator(".toast .toast-text");

test.describe("code and countdown", () => {
  test.beforeEach(async ({ app }) => {
    await holdPageClock(app.page);
  });

  test("shows the RFC 6238 code at the host's clock, counts locally and asks once per period", async ({ app, seed, host }) => {
    await seedLogins(seed);
    await app.open();
    await openItem(app.page, "Alpha Mail");
    const page = app.page;
    // The host's clock stands 10 s before a period boundary.
    const now = HOST_START_SECONDS;
    await expect(code(page)).toHaveText(totpCode(SECRET_A, now).replace(/^(\d{3})/, "$1 "));
    await expect(page.locator(".seconds-text")).toHaveText("10s");
    await expect(card(page).locator(".issuer-pill")).toHaveText("Example");
    await expect(card(page).locator(".account-pill")).toHaveText("alice@example.com");
    expect(app.calls("generate_totp_code")).toHaveLength(1);

    await page.clock.runFor(4000);
    await expect(page.locator(".seconds-text")).toHaveText("6s");
    await expect(page.locator(".timer-container")).not.toHaveClass(/expiring/);
    await page.clock.runFor(1000);
    await expect(page.locator(".seconds-text")).toHaveText("5s");
    await expect(page.locator(".timer-container")).toHaveClass(/expiring/);
    await page.clock.runFor(4000);
    await expect(page.locator(".seconds-text")).toHaveText("1s");
    expect(app.calls("generate_totp_code")).toHaveLength(1);

    // Across the boundary: the next tick asks, and the next period's code shows.
    await host.advance(10);
    await page.clock.runFor(1000);
    await expect(code(page)).toHaveText(totpCode(SECRET_A, now + 10).replace(/^(\d{3})/, "$1 "));
    await expect(page.locator(".seconds-text")).toHaveText("30s");
    await expect(fill(page)).toHaveAttribute("stroke-dasharray", "100, 100");
    expect(app.calls("generate_totp_code")).toHaveLength(2);

    await host.advance(29);
    await page.clock.runFor(29_000);
    expect(app.calls("generate_totp_code")).toHaveLength(2);
    await host.advance(1);
    await page.clock.runFor(1000);
    await expect(code(page)).toHaveText(totpCode(SECRET_A, now + 40).replace(/^(\d{3})/, "$1 "));
    expect(app.calls("generate_totp_code")).toHaveLength(3);
    expect(app.calls("generate_totp_code").every((call) => Object.keys(call.args).join() === "id")).toBe(true);
  });

  const replies = [
    { name: "a six-digit code in two groups, half the ring at 15 of 30 s", reply: { code: "012345", remaining_seconds: 15, period: 30 }, shown: "012 345", dash: "50, 100", seconds: "15s" },
    { name: "an eight-digit code whole", reply: { code: "01234567", remaining_seconds: 20, period: 40 }, shown: "01234567", dash: "50, 100", seconds: "20s" },
    { name: "a period of 0 counts as 30", reply: { code: "654321", remaining_seconds: 15, period: 0 }, shown: "654 321", dash: "50, 100", seconds: "15s" },
  ];
  for (const { name, reply, shown, dash, seconds } of replies) {
    test(`shows ${name}`, async ({ app, seed }) => {
      await seedLogins(seed);
      app.answer("generate_totp_code", { ok: reply });
      await app.open();
      await openItem(app.page, "Alpha Mail");
      await expect(code(app.page)).toHaveText(shown);
      await expect(fill(app.page)).toHaveAttribute("stroke-dasharray", dash);
      await expect(app.page.locator(".seconds-text")).toHaveText(seconds);
    });
  }

  test("before the first reply: the placeholder, a full ring and 30s; copying it does nothing", async ({ app, seed }) => {
    await seedLogins(seed);
    const gate = app.gate("generate_totp_code");
    await app.open();
    await openItem(app.page, "Alpha Mail");
    await expect.poll(() => gate.count()).toBe(1);
    await expect(code(app.page)).toHaveText("--- ---");
    await expect(fill(app.page)).toHaveAttribute("stroke-dasharray", "100, 100");
    await expect(app.page.locator(".seconds-text")).toHaveText("30s");
    await app.page.getByRole("button", { name: "Copy 2FA Code" }).click();
    await expect(app.page.getByRole("button", { name: "Copy 2FA Code" })).toBeVisible();
    await expect(toast(app.page)).toHaveCount(0);
    gate.close();
  });

  test("a login without TOTP asks for no code and runs no page timer", async ({ app, seed }) => {
    await seedLogins(seed);
    await app.open();
    await openItem(app.page, "Acme Shop");
    await expect(card(app.page).locator(".totp-empty-hint")).toHaveText(
      "Protect this account with native, local-only Time-Based One-Time Passwords (RFC 6238).",
    );
    await app.page.clock.runFor(65_000);
    expect(app.calls("generate_totp_code")).toHaveLength(0);
  });
});

test.describe("never a foreign code", () => {
  for (const order of [
    [0, 1],
    [1, 0],
  ]) {
    test(`replies released in the order ${order.join(", ")} after a quick switch show only the second login's code`, async ({ app, seed }) => {
      await seedLogins(seed);
      const gate = app.gate("generate_totp_code");
      await app.open();
      await expect(app.page.locator(".detail-heading")).toHaveText("Acme Shop");
      await app.page.locator(".item-row", { hasText: "Alpha Mail" }).click();
      await expect.poll(() => gate.count()).toBe(1);
      await app.page.locator(".item-row", { hasText: "Bravo Cloud" }).click();
      await expect.poll(() => gate.count()).toBe(2);
      const bravo = totpCode(SECRET_B, HOST_START_SECONDS).replace(/^(\d{3})/, "$1 ");
      const alpha = totpCode(SECRET_A, HOST_START_SECONDS).replace(/^(\d{3})/, "$1 ");
      for (const index of order) {
        gate.release(index);
        await app.page.waitForTimeout(100);
        await expect(code(app.page)).not.toHaveText(alpha);
      }
      await expect(code(app.page)).toHaveText(bravo);
      gate.close();
    });
  }
});

test.describe("copy through the page's clipboard", () => {
  test.beforeEach(async ({ app, context }) => {
    await context.grantPermissions(["clipboard-read", "clipboard-write"]);
    await holdPageClock(app.page);
  });

  const readClipboard = (page: Page) => page.evaluate(() => navigator.clipboard.readText());

  test("copies the digits without the space, counts 15 s and then clears them", async ({ app, seed }) => {
    await seedLogins(seed);
    app.answer("generate_totp_code", { ok: { code: "012345", remaining_seconds: 25, period: 30 } });
    await app.open();
    await openItem(app.page, "Alpha Mail");
    await expect(code(app.page)).toHaveText("012 345");
    await app.page.getByRole("button", { name: "Copy 2FA Code" }).click();
    await expect(toast(app.page)).toHaveText("2FA code copied to clipboard");
    await expect(app.page.locator(".countdown-text")).toHaveText("Copied · 15s");
    expect(await readClipboard(app.page)).toBe("012345");
    await app.page.clock.runFor(14_000);
    expect(await readClipboard(app.page)).toBe("012345");
    await app.page.clock.runFor(1000);
    await expect.poll(() => readClipboard(app.page)).toBe("");
  });

  test("clears the code after 15 s also when another item is on screen by then", async ({ app, seed }) => {
    await seedLogins(seed);
    app.answer("generate_totp_code", { ok: { code: "987654", remaining_seconds: 25, period: 30 } });
    await app.open();
    await openItem(app.page, "Alpha Mail");
    await expect(code(app.page)).toHaveText("987 654");
    await app.page.getByRole("button", { name: "Copy 2FA Code" }).click();
    await expect.poll(() => readClipboard(app.page)).toBe("987654");
    await switchTo(app.page, "Acme Shop");
    await app.page.clock.runFor(15_000);
    await expect.poll(() => readClipboard(app.page)).toBe("");
  });

  test("leaves what the user copied since", async ({ app, seed }) => {
    await seedLogins(seed);
    app.answer("generate_totp_code", { ok: { code: "555123", remaining_seconds: 25, period: 30 } });
    await app.open();
    await openItem(app.page, "Alpha Mail");
    await expect(code(app.page)).toHaveText("555 123");
    await app.page.getByRole("button", { name: "Copy 2FA Code" }).click();
    await expect.poll(() => readClipboard(app.page)).toBe("555123");
    await app.page.evaluate(() => navigator.clipboard.writeText("my own note"));
    await app.page.clock.runFor(16_000);
    expect(await readClipboard(app.page)).toBe("my own note");
  });
});

test.describe("set-up and removal", () => {
  const dialog = (page: Page) => page.getByRole("dialog", { name: "Configure Two-Factor Authenticator (TOTP)" });
  const input = (page: Page) => page.getByLabel("TOTP Key or URI");

  test("refuses blank input without a request, shows the back end's message, and configures a URI", async ({ app, seed }) => {
    const id = await seedLogins(seed);
    await app.open();
    await openItem(app.page, "Acme Shop");
    const page = app.page;
    await page.getByRole("button", { name: "Set Up 2FA" }).click();
    await expect(dialog(page)).toBeVisible();
    // The overlay takes no focus of its own and is not announced as modal.
    await expect(input(page)).not.toBeFocused();
    await expect(dialog(page)).not.toHaveAttribute("aria-modal", /.*/);
    for (const text of ["", "   \n\t "]) {
      await input(page).fill(text);
      await page.getByRole("button", { name: "Save Authenticator" }).click();
      await expect(page.locator(".setup-error")).toHaveText("Please enter an otpauth:// URI or Base32 secret.");
    }
    expect(app.calls("set_totp")).toHaveLength(0);

    await input(page).fill("ABC1");
    await page.getByRole("button", { name: "Save Authenticator" }).click();
    await expect(page.locator(".setup-error")).toHaveText(
      "Invalid TOTP secret: Invalid Base32 secret: Invalid Base32 character '1'",
    );
    await expect(input(page)).toHaveValue("ABC1");

    await input(page).fill(`  ${URI_A}\n`);
    await page.getByRole("button", { name: "Save Authenticator" }).click();
    await expect(toast(page)).toHaveText("Authenticator 2FA configured");
    await expect(dialog(page)).toHaveCount(0);
    expect(app.calls("set_totp").at(-1)!.args).toEqual({ id: id("Acme Shop"), uriOrSecret: URI_A });
    await expect(code(page)).toHaveText(totpCode(SECRET_A, HOST_START_SECONDS).replace(/^(\d{3})/, "$1 "));
    await expect(page.getByRole("button", { name: "Remove 2FA" })).toBeVisible();
    await expect(card(page).locator(".issuer-pill")).toHaveText("Example");
  });

  test("Esc leaves the overlay open, the typed input goes with Cancel, and the list keys stand aside", async ({ app, seed }) => {
    await seedLogins(seed);
    await app.open();
    const page = app.page;
    await openItem(page, "Acme Shop");
    await page.getByRole("button", { name: "Set Up 2FA" }).click();
    await input(page).fill("ABC1");
    await page.getByRole("button", { name: "Save Authenticator" }).click();
    await expect(page.locator(".setup-error")).toBeVisible();
    // It closes only on Cancel and on success.
    await page.keyboard.press("Escape");
    await expect(dialog(page)).toBeVisible();
    await expect(input(page)).toHaveValue("ABC1");
    await page.getByRole("button", { name: "Cancel" }).click();
    await expect(dialog(page)).toHaveCount(0);
    await expect(page.locator(".detail-heading")).toHaveText("Acme Shop");
    await page.getByRole("button", { name: "Set Up 2FA" }).click();
    await expect(input(page)).toHaveValue("");
    await expect(page.locator(".setup-error")).toHaveCount(0);
    // The list keys stand aside while the overlay is open.
    await input(page).fill("JBSWY3DP");
    await page.keyboard.press("ArrowUp");
    await expect(page.locator(".detail-heading")).toHaveText("Acme Shop");
    await page.getByRole("button", { name: "Cancel" }).click();
    await expect(dialog(page)).toHaveCount(0);
  });

  test("removal asks first: declining sends nothing, accepting removes it", async ({ app, seed }) => {
    const id = await seedLogins(seed);
    await app.open();
    const page = app.page;
    await openItem(page, "Alpha Mail");
    await expect(code(page)).not.toHaveText("--- ---");
    const prompts: string[] = [];
    page.once("dialog", (prompt) => {
      prompts.push(prompt.message());
      void prompt.dismiss();
    });
    await page.getByRole("button", { name: "Remove 2FA" }).click();
    await expect.poll(() => prompts).toEqual(["Are you sure you want to remove two-factor authentication from this item?"]);
    expect(app.calls("remove_totp")).toHaveLength(0);
    await expect(code(page)).toBeVisible();

    page.once("dialog", (prompt) => void prompt.accept());
    await page.getByRole("button", { name: "Remove 2FA" }).click();
    await expect(toast(page)).toHaveText("2FA authenticator removed");
    expect(app.calls("remove_totp")).toEqual([{ cmd: "remove_totp", args: { id: id("Alpha Mail") } }]);
    await expect(page.getByRole("button", { name: "Set Up 2FA" })).toBeVisible();
    await expect(code(page)).toHaveCount(0);
  });

  test("a failed removal raises the back end's message and keeps the card", async ({ app, seed }) => {
    await seedLogins(seed);
    app.answer("remove_totp", { err: { code: "Io", message: "" } });
    await app.open();
    const page = app.page;
    await openItem(page, "Alpha Mail");
    page.once("dialog", (prompt) => void prompt.accept());
    await page.getByRole("button", { name: "Remove 2FA" }).click();
    await expect(toast(page)).toHaveText("Failed to remove 2FA");
    await expect(page.getByRole("button", { name: "Remove 2FA" })).toBeVisible();
  });
});
