// The TOTP card and the audit dashboard in the real window: a TOTP set up from an otpauth URI,
// its code copied through the page's own clipboard write (what other programs then see on the
// clipboard is read with clipboard_peek and written beside the screenshots), and an audit of a
// vault with reused, weak and stale passwords, in both themes and both sizes.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { cpSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { AuditReport, ItemInput, ItemSummary } from "../src/lib/api/types";
import { HostProcess } from "../e2e/host-process";
import { totpCode } from "../e2e/rfc6238";
import {
  test,
  expect,
  CLEAR_SLACK_MS,
  Keys,
  SCREENS_DIR,
  sleepUntil,
  waitUntil,
  watchUntilChanged,
  type WindowApp,
} from "./driver";

const here = path.dirname(fileURLToPath(import.meta.url));
const PEEK = process.env.VAULT_CLIPBOARD_PEEK ?? path.resolve(here, "../../build/default/tests/platform_linux/clipboard_peek");

const PASSWORD = "Window test passphrase 1";
const SECRET = "JBSWY3DPEHPK3PXP";
const URI = `otpauth://totp/Northwind:amara.okafor@example.com?secret=${SECRET}&issuer=Northwind`;

function login(title: string, password: string, extra: Partial<ItemInput> = {}): ItemInput {
  const user = title.toLowerCase().replace(/[^a-z]+/g, ".");
  return { kind: "password", title, username: `${user}@example.com`, password, url: `https://${user.replace(/\./g, "")}.example.com`, ...extra } as ItemInput;
}

// The headless host's clock starts in 2023, so what it seeds first is long stale today; then it
// moves to the present for the recent items.
async function seedVault(dataDir: string): Promise<{ items: ItemSummary[]; report: AuditReport }> {
  const host = new HostProcess();
  try {
    await host.call("create_vault", { password: PASSWORD });
    await host.call("host.seed", {
      items: [
        login("Copperline Internet", "Summer2019!"),
        login("Atlas Tax Office", "Granite-Ridge-Copper-Lantern-71"),
        login("Lumen Streaming", "Shared-Stream-Pass-2020"),
      ],
    });
    const startSeconds = 1_700_000_000;
    await host.call("host.advance", { seconds: Math.floor(Date.now() / 1000) - startSeconds - 3600 });
    await host.call("unlock", { password: PASSWORD });
    await host.call("host.seed", {
      items: [
        login("Northwind Mail", "Velvet-Harbor-Quartz-Meadow-42!"),
        login("Bluebird Bank", "Shared-Stream-Pass-2020"),
        login("Harbor Cloud Storage", "Shared-Stream-Pass-2020"),
        login("Orbit Travel Rewards", "Orbit-Tr4vel-Sunrise-Pine-88", { totp_uri: `otpauth://totp/Orbit:mei@example.com?secret=GEZDGNBVGY3TQOJQ&issuer=Orbit` }),
        login("Saffron Grocery Club", "abc123"),
        { kind: "contact", name: "Sofia Rossi", email: "sofia.rossi@example.org", phone: "+39 06 5550 1234" },
      ],
    });
    const items = await host.call<ItemSummary[]>("list_items");
    const report = await host.call<AuditReport>("audit_vault");
    mkdirSync(dataDir, { recursive: true });
    cpSync(host.dataDir, dataDir, { recursive: true });
    return { items, report };
  } finally {
    await host.stop();
  }
}

const OTHER_TEXT = "Copied by another program";

/** A second clipboard client that copies `text` as any GTK program does and holds it. */
async function ownClipboard(text: string, seconds: number): Promise<ChildProcess> {
  const child = spawn(PEEK, ["--own", text, String(seconds)], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise<void>((resolve, reject) => {
    child.stdout!.on("data", (chunk: Buffer) => chunk.toString().includes("owned") && resolve());
    child.on("exit", (code) => reject(new Error(`clipboard owner ended early (${code})`)));
  });
  return child;
}

function peekClipboard(): Record<string, string> {
  const out = execFileSync(PEEK, { encoding: "utf8", timeout: 10_000 });
  return Object.fromEntries(out.trim().split("\n").map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]));
}

async function unlockSeeded(win: WindowApp) {
  await win.field("Master password (min 12 chars)");
  const seeded = await seedVault(win.dataDir);
  await win.exec("location.reload();");
  const field = await win.field("Master password", { timeout: 20_000 });
  await field.type(PASSWORD + Keys.Enter);
  await win.button("Lock", { timeout: 20_000 });
  return seeded;
}

async function openItem(win: WindowApp, items: ItemSummary[], title: string) {
  const id = items.find((item) => item.title === title)!.id;
  await (await win.waitFor(`.item-row[data-id="${id}"]`)).click();
  await waitUntil(
    async () => (await win.exec<string>(`return document.querySelector(".detail-heading")?.textContent ?? "";`)) === title,
    { message: `${title} shown` },
  );
}

const textOf = (win: WindowApp, css: string) =>
  win.exec<string>(`return document.querySelector(arguments[0])?.textContent ?? "";`, css);
const shownCode = (win: WindowApp) => textOf(win, ".totp-code");

/** How long the page keeps a copied code on the clipboard. */
const TOTP_CLEAR_MS = 15_000;

/** The codes of every period from the one before `from` to the one after `to` (ms since the epoch). */
function totpCodesAround(from: number, to: number): string[] {
  const codes: string[] = [];
  for (let t = Math.floor(from / 1000) - 30; t <= Math.floor(to / 1000) + 30; t += 30) codes.push(totpCode(SECRET, t));
  return codes;
}

test("TOTP set up from an otpauth URI, its code, its clipboard copy and clearing, and its removal", async ({ win }) => {
  test.setTimeout(240_000);
  const { items } = await unlockSeeded(win);
  await openItem(win, items, "Northwind Mail");
  await win.button("Set Up 2FA");
  await win.shot("totp-card-empty");

  await win.click("button", "Set Up 2FA");
  await win.fill("TOTP Key or URI", URI);
  await win.shot("totp-setup");
  await win.click("button", "Save Authenticator");
  await win.text("Authenticator 2FA configured");
  await win.gone("dialog", "Configure Two-Factor Authenticator (TOTP)");
  await waitUntil(async () => /^\d{3} \d{3}$/.test(await shownCode(win)), { message: "a code shown" });
  // The window's clock is the real one: the code is this or the neighbouring period's.
  const shownAt = Date.now();
  expect(totpCodesAround(shownAt, shownAt)).toContain((await shownCode(win)).replace(" ", ""));
  expect(await textOf(win, ".issuer-pill")).toBe("Northwind");
  await win.shot("totp-card");

  // Copy, inside the click as the page's asynchronous clipboard write, and see what another
  // program sees: the code at once; then the card goes (another item is shown) and at 15 s,
  // from the page's timer, the code leaves the clipboard all the same. The period may turn
  // while the click is on its way, so the copy holds the code shown just before or just after it.
  const shownBefore = (await shownCode(win)).replace(" ", "");
  const copiedAt = Date.now();
  await win.click("button", "Copy 2FA Code");
  const shownAfter = (await shownCode(win)).replace(" ", "");
  const toast = await win.exec<string>(
    `return new Promise((done) => { const look = () => { const t = document.querySelector(".toast-text"); t ? done(t.textContent) : setTimeout(look, 50); }; look(); });`,
  );
  // The page wrote the code before it showed the toast.
  const toastAt = Date.now();
  await win.frames();
  const counting = await win.exec<string>(`return document.querySelector(".countdown-text")?.textContent ?? "";`);
  const countingAt = Date.now();
  const afterCopy = peekClipboard();
  await win.shot("totp-copied");
  await openItem(win, items, "Atlas Tax Office");
  const cleared = await watchUntilChanged(
    peekClipboard,
    (seen) => seen.text === afterCopy.text,
    toastAt + TOTP_CLEAR_MS + CLEAR_SLACK_MS,
  );
  const afterClear = cleared.value;

  // Again, with another program copying its own text in between: the page reads that the
  // clipboard no longer holds its code and leaves the other program's text alone.
  await openItem(win, items, "Northwind Mail");
  await waitUntil(async () => /^\d{3} \d{3}$/.test(await shownCode(win)), { message: "a code shown again" });
  const secondBefore = (await shownCode(win)).replace(" ", "");
  const secondAt = Date.now();
  await win.click("button", "Copy 2FA Code");
  const secondShown = [secondBefore, (await shownCode(win)).replace(" ", "")];
  await waitUntil(async () => (await textOf(win, ".totp-body .countdown-text")) !== "", { message: "the second countdown" });
  await waitUntil(async () => secondShown.includes(peekClipboard().text), { message: "the second code on the clipboard" });
  const afterSecondCopy = peekClipboard();
  const other = await ownClipboard(OTHER_TEXT, 60);
  try {
    const afterOtherCopy = peekClipboard();
    // The page's clear was set before the button's countdown began, so once the countdown has
    // ended the clear has run (or it is late, and the wait below gives it its slack).
    await waitUntil(async () => (await textOf(win, ".totp-body .countdown-text")) === "", {
      message: "the second countdown ended",
      timeout: 40_000,
    });
    await sleepUntil(Math.max(Date.now() + 1000, secondAt + TOTP_CLEAR_MS + CLEAR_SLACK_MS));
    const afterOtherClear = peekClipboard();
    const record = {
      shownAroundCopy: [shownBefore, shownAfter],
      toast,
      counting,
      afterCopy,
      afterClear,
      clearSeenAfterMs: cleared.seenAt - copiedAt,
      secondShown,
      afterSecondCopy,
      afterOtherCopy,
      afterOtherClear,
    };
    mkdirSync(SCREENS_DIR, { recursive: true });
    writeFileSync(path.join(SCREENS_DIR, "totp-clipboard-record.json"), JSON.stringify(record, null, 2) + "\n");
    console.log(`page clipboard in the real window: ${JSON.stringify(record)}`);

    expect(toast).toBe("2FA code copied to clipboard");
    // The button counts down from 15 once a second from after the click: no more seconds
    // have gone than the time measured from the click to the read.
    const countedFrom = Math.max(0, TOTP_CLEAR_MS / 1000 - Math.floor((countingAt - copiedAt + 50) / 1000));
    expect(counting).toMatch(/^Copied · \d+s$/);
    const left = Number(/(\d+)s$/.exec(counting)![1]);
    expect(left).toBeLessThanOrEqual(TOTP_CLEAR_MS / 1000);
    expect(left).toBeGreaterThanOrEqual(Math.max(1, countedFrom));
    expect([shownBefore, shownAfter]).toContain(afterCopy.text);
    expect(totpCodesAround(copiedAt, toastAt)).toContain(afterCopy.text);
    // The page's write carries no password-manager hint (only the back end's copies do).
    expect(afterCopy.hint).toBe("<none>");
    // Cleared, and not before 15 s from the click.
    expect(afterClear.text).toBe("<none>");
    expect(cleared.seenAt - copiedAt).toBeGreaterThanOrEqual(TOTP_CLEAR_MS);
    expect(secondShown).toContain(afterSecondCopy.text);
    expect(afterOtherCopy.text).toBe(OTHER_TEXT);
    expect(afterOtherClear.text).toBe(OTHER_TEXT);
  } finally {
    other.kill();
  }

  // "Remove 2FA" asks with the platform's own prompt: declined, nothing changes; accepted, the
  // setting goes.
  const removeButton = () => win.waitFor('.totp-actions button[title="Remove 2FA"]');
  await (await removeButton()).click();
  await waitUntil(async () => (await win.session.alertText().catch(() => null)) ?? null, { message: "the removal prompt" });
  const prompt = await win.session.alertText();
  await win.session.dismissAlert();
  await win.frames();
  expect(await textOf(win, ".totp-code")).toMatch(/^\d{3} \d{3}$/);
  await (await removeButton()).click();
  await waitUntil(async () => (await win.session.alertText().catch(() => null)) ?? null, { message: "the removal prompt again" });
  await win.session.acceptAlert();
  await win.text("2FA authenticator removed");
  await win.button("Set Up 2FA");
  expect(prompt).toBe("Are you sure you want to remove two-factor authentication from this item?");
});

test("the audit of a vault with reused, weak and stale passwords", async ({ win }) => {
  test.setTimeout(240_000);
  const { report } = await unlockSeeded(win);
  expect(report.weak_passwords.length).toBeGreaterThan(0);
  expect(report.stale_passwords.length).toBe(3);
  await win.click("button", "Security Audit");
  await win.waitFor(".score-banner", { timeout: 20_000 });
  const badges = await win.exec<string[]>(`return [...document.querySelectorAll(".group-badge")].map((b) => b.textContent);`);
  expect(badges).toEqual(["Group #1: Used across 3 accounts"]);
  expect(await textOf(win, ".findings-title")).toBe("Reused Passwords (1 groups)");
  await win.shot("audit-report");

  await (await win.find(".metrics-grid .metric-card:nth-child(2)")).click();
  await win.exec(`document.querySelector(".findings-container").scrollIntoView({ block: "end" });`);
  expect(await textOf(win, ".findings-title")).toBe(`Weak Passwords (${report.weak_passwords.length} items)`);
  await win.shot("audit-weak");

  await (await win.find(".metrics-grid .metric-card:nth-child(3)")).click();
  await win.exec(`document.querySelector(".findings-container").scrollIntoView({ block: "end" });`);
  expect(await textOf(win, ".findings-title")).toBe("Stale Passwords (3 items)");
  await win.shot("audit-stale");
});
