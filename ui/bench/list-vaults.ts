// list-vaults.ts — the vault and the backups the list-reply benches import over it, made by
// headless hosts: the vault holds `n` seeded logins; backup "shared" is that vault's first
// SHARED rows (by title) taken to another machine, grown there to `n` and brought back; backup
// "fresh" holds `n` logins of ids the vault never had.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { ItemSummary } from "../src/lib/api/types";
import { HostProcess } from "../e2e/host-process";
import { seededLogin, seededLogins } from "../e2e/seed-data";

/** The rows on screen and a good way below: what both machines hold of the vault. */
export const SHARED = 100;
// Seed numbers of the logins added on the other machine and of the fresh backup: their titles
// ("… 2xxxx", "… 4xxxx") sort after every shared one, so the shared rows stay the first rows.
const GROWN_FROM = 20_000;
const FRESH_FROM = 40_000;

interface Caller {
  call<T = unknown>(cmd: string, args?: object): Promise<T>;
}

export interface ListVaults {
  /** The backups' folder, for the bench to remove. */
  folder: string;
  /** The vault's rows, in the list's order. */
  vault: ItemSummary[];
  shared: { file: string; rows: ItemSummary[] };
  fresh: { file: string; rows: ItemSummary[] };
}

const byTitle = (a: string, b: string) => (a.toLowerCase() < b.toLowerCase() ? -1 : a.toLowerCase() > b.toLowerCase() ? 1 : 0);

async function exportTo(host: Caller, file: string): Promise<void> {
  await host.call("host.dialog", { save: file });
  const result = await host.call<{ saved: boolean }>("export_backup");
  if (!result.saved) throw new Error(`the backup ${file} was not written`);
}

/** Makes the vault in `vault` (a host with no vault yet; left unlocked) and both backups. */
export async function makeListVaults(vault: Caller, n: number, password: string): Promise<ListVaults> {
  const folder = mkdtempSync(path.join(tmpdir(), "tarvokseal-list-backups-"));
  const logins = seededLogins(n);
  const titles = logins.map((item) => ("title" in item ? item.title : ""));
  const order = logins.map((_, i) => i).sort((a, b) => byTitle(titles[a], titles[b]));
  const first = new Set(order.slice(0, SHARED));
  const start = path.join(folder, "start.tarvok-backup");
  await vault.call("create_vault", { password });
  await vault.call("host.seed", { items: order.slice(0, SHARED).map((i) => logins[i]) });
  await exportTo(vault, start);
  await vault.call("host.seed", { items: logins.filter((_, i) => !first.has(i)) });
  const rows = await vault.call<ItemSummary[]>("list_items");

  const made = async (name: string, fill: (host: HostProcess) => Promise<void>) => {
    const host = new HostProcess();
    try {
      await fill(host);
      const file = path.join(folder, `${name}.tarvok-backup`);
      const list = await host.call<ItemSummary[]>("list_items");
      await exportTo(host, file);
      return { file, rows: list };
    } finally {
      await host.stop();
    }
  };
  const shared = await made("shared", async (host) => {
    await host.call("create_vault", { password });
    await host.call("host.dialog", { open: start });
    await host.call("choose_backup");
    await host.call("import_backup", { password });
    await host.call("host.seed", { items: Array.from({ length: n - SHARED }, (_, k) => seededLogin(GROWN_FROM + k)) });
  });
  const fresh = await made("fresh", async (host) => {
    await host.call("create_vault", { password });
    await host.call("host.seed", { items: Array.from({ length: n }, (_, k) => seededLogin(FRESH_FROM + k)) });
  });

  const head = (list: ItemSummary[]) => list.slice(0, SHARED).map((item) => item.id).join();
  if (rows.length !== n || shared.rows.length !== n || fresh.rows.length !== n) throw new Error("a vault of the wrong size");
  if (head(shared.rows) !== head(rows)) throw new Error("the shared backup's first rows are not the vault's");
  const ids = new Set(rows.map((item) => item.id));
  if (shared.rows.slice(SHARED).some((item) => ids.has(item.id)) || fresh.rows.some((item) => ids.has(item.id))) {
    throw new Error("a backup shares more ids than it should");
  }
  return { folder, vault: rows, shared, fresh };
}

/** The title of `row` with a suffix: a rename that keeps the row's place. */
export const renamed = (row: ItemSummary, suffix: string) => `${row.title} ${suffix}`;

/** A query of one key whose only matches are far down the list: "z", which only the "Quartz …"
 * titles hold, past four fifths of the seeded list. Answers it with its first match and count. */
export function farQuery(rows: ItemSummary[]): { query: string; first: ItemSummary; matches: number } {
  const query = "z";
  const at: number[] = [];
  rows.forEach((item, i) => {
    if (item.title.toLowerCase().includes(query) || item.subtitle.toLowerCase().includes(query)) at.push(i);
  });
  if (at.length === 0 || at[0] < 0.8 * rows.length) throw new Error(`the query ${query} matches from row ${at[0]} of ${rows.length}`);
  return { query, first: rows[at[0]], matches: at.length };
}
