// seeded-window.ts — how a window bench starts: the headless host makes a vault of seeded
// logins, it is copied into the window's data folder, and the page reloads onto its unlock form.
import { cpSync, mkdirSync } from "node:fs";
import { HostProcess } from "../e2e/host-process";
import { seededLogins } from "../e2e/seed-data";
import { Keys, waitUntil, type WindowApp } from "../window/driver";

export const BENCH_PASSWORD = "Window bench passphrase 1";

/** Has `make` fill a fresh host's vault, copies it into the window's data folder and reloads the
 * page onto it; answers what `make` answered once the page shows the vault's unlock form. */
export async function reloadOntoVault<T>(win: WindowApp, make: (host: HostProcess) => Promise<T>): Promise<T> {
  await win.field("Master password (min 12 chars)");
  const host = new HostProcess();
  let made: T;
  try {
    made = await make(host);
    mkdirSync(win.dataDir, { recursive: true });
    cpSync(host.dataDir, win.dataDir, { recursive: true });
  } finally {
    await host.stop();
  }
  await win.exec("location.reload();");
  await win.field("Master password", { timeout: 20_000 });
  return made;
}

/** Resolves the unlock form's password field once the page shows the seeded vault's form. */
export async function reloadOntoSeededVault(win: WindowApp, logins: number) {
  await reloadOntoVault(win, async (host) => {
    await host.call("create_vault", { password: BENCH_PASSWORD });
    await host.call("host.seed", { items: seededLogins(logins) });
  });
  return win.field("Master password", { timeout: 20_000 });
}

/** A seeded vault of `logins` unlocked in the window, once at least that many rows of `rows` are in. */
export async function unlockSeededVault(win: WindowApp, logins: number, { rows = ".item-row:not([hidden])", timeout = 600_000 } = {}) {
  const field = await reloadOntoSeededVault(win, logins);
  await field.type(BENCH_PASSWORD + Keys.Enter);
  await waitUntil(() => win.exec<boolean>(`return document.querySelectorAll(arguments[0]).length >= arguments[1];`, rows, logins), {
    timeout,
    message: "every row built",
  });
}
