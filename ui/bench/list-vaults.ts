// list-vaults.ts — the vaults and the backups the list-reply benches import over them, made by
// headless hosts. Over a full list: the vault holds `n` seeded logins; backup "shared" is that
// vault's first SHARED rows (by title) taken to another machine, grown there to `n` and brought
// back; backup "spread" keeps SHARED of the vault's ids spread evenly through the title order,
// the last far down, among `n` - SHARED new ones that sort between them; "fresh" and "fresh2"
// hold `n` logins of ids the vault never had. The road: a vault of SHARED logins whose titles are
// spread through the seeded order, a backup that holds them among `n`, and two of all-new ids.
// The re-import road: a vault of the first SHARED logins (by title) and a backup whose first
// SHARED rows are they, ids kept. The clear-search road: a vault of `n` seeded logins.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import type { ItemInput, ItemSummary } from "../src/lib/api/types";
import { HostProcess } from "../e2e/host-process";
import { seededLogin, seededLogins } from "../e2e/seed-data";

/** The rows on screen and a good way below: what both machines hold of the vault. */
export const SHARED = 100;
// Seed numbers of the logins added on the other machine and of the fresh backups: their titles
// ("… 2xxxx", "… 4xxxx", "… 6xxxx") sort after every vault login of the same service.
const GROWN_FROM = 20_000;
const FRESH_FROM = 40_000;
const FRESH2_FROM = 60_000;

export interface Caller {
  call<T = unknown>(cmd: string, args?: object): Promise<T>;
}

export interface Backup {
  file: string;
  /** Its rows, in the list's order. */
  rows: ItemSummary[];
}

export interface ListVaults {
  /** The backups' folder, for the bench to remove. */
  folder: string;
  /** The vault's rows, in the list's order. */
  vault: ItemSummary[];
  shared: Backup;
  spread: Backup;
  fresh: Backup;
  fresh2: Backup;
}

export interface RoadVaults {
  folder: string;
  /** The vault of SHARED logins. */
  vault: ItemSummary[];
  /** Those SHARED among `n`, spread through the title order. */
  spread: Backup;
  fresh: Backup;
  fresh2: Backup;
}

const byTitle = (a: string, b: string) => (a.toLowerCase() < b.toLowerCase() ? -1 : a.toLowerCase() > b.toLowerCase() ? 1 : 0);
const titleOf = (item: ItemInput) => ("title" in item ? item.title : "");
const range = (from: number, count: number) => Array.from({ length: count }, (_, k) => seededLogin(from + k));

async function exportTo(host: Caller, file: string): Promise<void> {
  await host.call("host.dialog", { save: file });
  const result = await host.call<{ saved: boolean }>("export_backup");
  if (!result.saved) throw new Error(`the backup ${file} was not written`);
}

/** A backup made on another machine: started from `start` (a backup file, ids kept) when given,
 * then `items` added. */
async function backupOf(folder: string, name: string, password: string, start: string | null, items: ItemInput[]): Promise<Backup> {
  const host = new HostProcess();
  try {
    await host.call("create_vault", { password });
    if (start) {
      await host.call("host.dialog", { open: start });
      await host.call("choose_backup");
      await host.call("import_backup", { password });
    }
    await host.call("host.seed", { items });
    const file = path.join(folder, `${name}.tarvok-backup`);
    const rows = await host.call<ItemSummary[]>("list_items");
    await exportTo(host, file);
    return { file, rows };
  } finally {
    await host.stop();
  }
}

/** The positions of SHARED rows spread evenly through `n`, the last in the list's last hundredth. */
const spreadPositions = (n: number) => Array.from({ length: SHARED }, (_, k) => Math.floor(((k + 0.5) * n) / SHARED));

function checkBackups(vault: ItemSummary[], n: number, backups: Record<string, Backup>, kept: Record<string, number>): void {
  const ids = new Set(vault.map((item) => item.id));
  for (const [name, backup] of Object.entries(backups)) {
    if (backup.rows.length !== n) throw new Error(`backup ${name} holds ${backup.rows.length} rows, not ${n}`);
    const shares = backup.rows.filter((item) => ids.has(item.id)).length;
    if (shares !== (kept[name] ?? 0)) throw new Error(`backup ${name} shares ${shares} ids with the vault, not ${kept[name] ?? 0}`);
  }
}

/** The last kept row of `backup` stands in the list's last tenth: the case a kept-first backup misses. */
function checkSpread(vault: ItemSummary[], backup: Backup): void {
  const ids = new Set(vault.map((item) => item.id));
  const at = backup.rows.map((item, i) => (ids.has(item.id) ? i : -1)).filter((i) => i >= 0);
  if (at.length !== SHARED || at[0] > backup.rows.length / 10 || at.at(-1)! < 0.9 * backup.rows.length) {
    throw new Error(`the spread backup keeps rows ${at[0]}..${at.at(-1)} of ${backup.rows.length}`);
  }
}

/** Makes the full-list vault in `vault` (a host with no vault yet; left unlocked) and its backups. */
export async function makeListVaults(vault: Caller, n: number, password: string): Promise<ListVaults> {
  const folder = mkdtempSync(path.join(tmpdir(), "tarvokseal-list-backups-"));
  const logins = seededLogins(n);
  const order = logins.map((_, i) => i).sort((a, b) => byTitle(titleOf(logins[a]), titleOf(logins[b])));
  const first = new Set(order.slice(0, SHARED));
  const spreadAt = new Set(spreadPositions(n).map((p) => order[p]));
  const start = path.join(folder, "start.tarvok-backup");
  const both = path.join(folder, "first-and-spread.tarvok-backup");
  const kept = path.join(folder, "kept.tarvok-backup");
  // The first rows, then the spread ones, seeded before the rest: each set can be exported alone.
  await vault.call("create_vault", { password });
  await vault.call("host.seed", { items: order.slice(0, SHARED).map((i) => logins[i]) });
  await exportTo(vault, start);
  const firstRows = await vault.call<ItemSummary[]>("list_items");
  await vault.call("host.seed", { items: logins.filter((_, i) => spreadAt.has(i) && !first.has(i)) });
  await exportTo(vault, both);
  await vault.call("host.seed", { items: logins.filter((_, i) => !first.has(i) && !spreadAt.has(i)) });
  const rows = await vault.call<ItemSummary[]>("list_items");
  const index = new Map(logins.map((item, i) => [titleOf(item), i]));
  const notSpread = firstRows.filter((item) => !spreadAt.has(index.get(item.title)!));
  await keptAlone(both, notSpread, password, kept);

  const shared = await backupOf(folder, "shared", password, start, range(GROWN_FROM, n - SHARED));
  // Each new row sorts just after the vault row it stands in for: the kept ones stay spread.
  const between = logins.filter((_, i) => !spreadAt.has(i)).map((item) => ({ ...item, title: `${titleOf(item)} b` }));
  const spread = await backupOf(folder, "spread", password, kept, between);
  const fresh = await backupOf(folder, "fresh", password, null, range(FRESH_FROM, n));
  const fresh2 = await backupOf(folder, "fresh2", password, null, range(FRESH2_FROM, n));

  if (rows.length !== n) throw new Error("a vault of the wrong size");
  const head = (list: ItemSummary[]) => list.slice(0, SHARED).map((item) => item.id).join();
  if (head(shared.rows) !== head(rows)) throw new Error("the shared backup's first rows are not the vault's");
  checkBackups(rows, n, { shared, spread, fresh, fresh2 }, { shared: SHARED, spread: SHARED });
  checkSpread(rows, spread);
  return { folder, vault: rows, shared, spread, fresh, fresh2 };
}

/** Writes the backup `from` without the rows `drop` to `file`, ids kept. */
async function keptAlone(from: string, drop: ItemSummary[], password: string, file: string): Promise<void> {
  const host = new HostProcess();
  try {
    await host.call("create_vault", { password });
    await host.call("host.dialog", { open: from });
    await host.call("choose_backup");
    await host.call("import_backup", { password });
    for (const item of drop) await host.call("delete_item", { id: item.id });
    await exportTo(host, file);
  } finally {
    await host.stop();
  }
}

/** Makes the road's vault in `vault` (a host with no vault yet; left unlocked): SHARED logins
 * spread through the seeded order, and the backups that road imports. */
export async function makeRoadVaults(vault: Caller, n: number, password: string): Promise<RoadVaults> {
  const folder = mkdtempSync(path.join(tmpdir(), "tarvokseal-road-backups-"));
  const step = n / SHARED;
  if (!Number.isInteger(step)) throw new Error(`${n} is not a multiple of ${SHARED}`);
  const start = path.join(folder, "start.tarvok-backup");
  await vault.call("create_vault", { password });
  await vault.call("host.seed", { items: Array.from({ length: SHARED }, (_, k) => seededLogin(k * step)) });
  await exportTo(vault, start);
  const rows = await vault.call<ItemSummary[]>("list_items");
  const others = seededLogins(n).filter((_, i) => i % step !== 0);
  const spread = await backupOf(folder, "spread", password, start, others);
  const fresh = await backupOf(folder, "fresh", password, null, range(FRESH_FROM, n));
  const fresh2 = await backupOf(folder, "fresh2", password, null, range(FRESH2_FROM, n));
  checkBackups(rows, n, { spread, fresh, fresh2 }, { spread: SHARED });
  checkSpread(rows, spread);
  return { folder, vault: rows, spread, fresh, fresh2 };
}

export interface SharedRoadVaults {
  folder: string;
  /** The vault of SHARED logins. */
  vault: ItemSummary[];
  /** Those SHARED as its first rows, among `n`. */
  shared: Backup;
}

/** Makes the re-import road's vault in `vault` (a host with no vault yet; left unlocked): the
 * first SHARED seeded logins by title, and a backup of `n` whose first SHARED rows are they. */
export async function makeSharedRoadVaults(vault: Caller, n: number, password: string): Promise<SharedRoadVaults> {
  const folder = mkdtempSync(path.join(tmpdir(), "tarvokseal-reimport-backups-"));
  const logins = seededLogins(n);
  const first = logins.map((_, i) => i).sort((a, b) => byTitle(titleOf(logins[a]), titleOf(logins[b]))).slice(0, SHARED);
  const start = path.join(folder, "start.tarvok-backup");
  await vault.call("create_vault", { password });
  await vault.call("host.seed", { items: first.map((i) => logins[i]) });
  await exportTo(vault, start);
  const rows = await vault.call<ItemSummary[]>("list_items");
  const shared = await backupOf(folder, "shared", password, start, range(GROWN_FROM, n - SHARED));
  const head = (list: ItemSummary[]) => list.slice(0, SHARED).map((item) => item.id).join();
  if (rows.length !== SHARED || head(shared.rows) !== head(rows)) throw new Error("the backup's first rows are not the vault's");
  checkBackups(rows, n, { shared }, { shared: SHARED });
  return { folder, vault: rows, shared };
}

export interface SeededVault {
  folder: string;
  vault: ItemSummary[];
}

/** A vault of `n` seeded logins in `vault` (a host with no vault yet; left unlocked). */
export async function makeSeededVault(vault: Caller, n: number, password: string): Promise<SeededVault> {
  const folder = mkdtempSync(path.join(tmpdir(), "tarvokseal-seeded-"));
  await vault.call("create_vault", { password });
  await vault.call("host.seed", { items: seededLogins(n) });
  return { folder, vault: await vault.call<ItemSummary[]>("list_items") };
}

/** The title of `row` with a suffix: a rename that keeps the row's place. */
export const renamed = (row: ItemSummary, suffix: string) => `${row.title} ${suffix}`;

/** A query of one key whose only matches are far down the list: "z", which only the "Quartz …"
 * titles hold, past four fifths of the seeded list. Answers it with its first match, its count
 * and the ids of every match. */
export function farQuery(rows: ItemSummary[]): { query: string; first: ItemSummary; matches: number; ids: string[] } {
  const query = "z";
  const at: number[] = [];
  rows.forEach((item, i) => {
    if (item.title.toLowerCase().includes(query) || item.subtitle.toLowerCase().includes(query)) at.push(i);
  });
  if (at.length === 0 || at[0] < 0.8 * rows.length) throw new Error(`the query ${query} matches from row ${at[0]} of ${rows.length}`);
  return { query, first: rows[at[0]], matches: at.length, ids: at.map((i) => rows[i].id) };
}
