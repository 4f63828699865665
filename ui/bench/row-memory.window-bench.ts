// What built rows cost in memory in the real window: the whole process tree's PSS (the program
// and every process below it: WebKit's web and network processes and whatever else it starts),
// read from /proc/<pid>/smaps_rollup, on the lock screen of a vault of N seeded logins and again
// with every row of its list built and the page settled; the difference over N is a row's cost.
// Runs only when asked (VAULT_ROW_MEMORY=1); MEMORY_ROWS=2000,10000 picks the sizes:
//   VAULT_ROW_MEMORY=1 playwright test -c bench/window.config.ts row-memory
// Prints the figures with the load average and writes build/default/bench/ui-row-memory-window-<N>.json.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { SOURCE_DIR } from "../e2e/page-files";
import { Keys, programPids, test, waitUntil, type WindowApp } from "../window/driver";
import { settled, WATCH_FRAMES } from "./frame-gaps";
import { BENCH_PASSWORD, reloadOntoSeededVault } from "./seeded-window";

const SIZES = (process.env.MEMORY_ROWS ?? "2000,10000").split(",").map(Number);
const SAMPLES = 3;
// Long enough for the lock screen's backdrop drift to end and for freed memory to be handed back.
const REST_MS = 5_000;
const loadAverage = () => os.loadavg().map((x) => Math.round(x * 10) / 10);
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** The program's processes and every one below them, by pid, with their names. */
function processTree(roots: number[]): Map<number, string> {
  const table = execFileSync("ps", ["-e", "-o", "pid=,ppid=,comm="], { encoding: "utf8" })
    .split("\n")
    .map((line) => line.trim().match(/^(\d+)\s+(\d+)\s+(.*)$/))
    .filter((m): m is RegExpMatchArray => m !== null)
    .map((m) => ({ pid: Number(m[1]), ppid: Number(m[2]), name: m[3] }));
  const tree = new Map<number, string>();
  const visit = (pid: number) => {
    if (tree.has(pid)) return;
    tree.set(pid, table.find((p) => p.pid === pid)?.name ?? "?");
    for (const child of table.filter((p) => p.ppid === pid)) visit(child.pid);
  };
  roots.forEach(visit);
  return tree;
}

/** KiB of PSS by process name, over the whole tree; a process gone meanwhile counts nothing. */
function treePss(win: WindowApp): Record<string, number> {
  const byName: Record<string, number> = {};
  for (const [pid, name] of processTree(programPids(win.dataHome))) {
    let text = "";
    try {
      text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    } catch {
      continue;
    }
    const kib = Number(text.match(/^Pss:\s+(\d+) kB/m)?.[1] ?? 0);
    byName[name] = (byName[name] ?? 0) + kib;
  }
  return byName;
}

const total = (byName: Record<string, number>) => Object.values(byName).reduce((a, b) => a + b, 0);

/** The median sample of the tree's PSS, a second apart, with its split by process. */
async function measure(win: WindowApp): Promise<{ totalKiB: number; byName: Record<string, number> }> {
  const samples: Record<string, number>[] = [];
  for (let k = 0; k < SAMPLES; k++) {
    if (k > 0) await sleep(1_000);
    samples.push(treePss(win));
  }
  samples.sort((a, b) => total(a) - total(b));
  const middle = samples[Math.floor(SAMPLES / 2)];
  return { totalKiB: total(middle), byName: middle };
}

for (const N of SIZES) {
  test(`row memory at ${N} logins in the real window`, async ({ win }) => {
    test.skip(process.env.VAULT_ROW_MEMORY !== "1", "runs only when asked");
    test.setTimeout(900_000);
    const field = await reloadOntoSeededVault(win, N);
    await win.exec(WATCH_FRAMES);
    await sleep(REST_MS);
    await settled(win);
    const lock = await measure(win);
    await field.type(BENCH_PASSWORD + Keys.Enter);
    const shown = `[role="listbox"][aria-label="Vault items"] [role="option"]:not([hidden]):not([hidden] *)`;
    await waitUntil(() => win.exec<boolean>(`return document.querySelectorAll(arguments[0]).length >= arguments[1];`, shown, N), {
      timeout: 600_000,
      message: "every row built",
    });
    await settled(win);
    await sleep(REST_MS);
    const built = await measure(win);
    const figures = {
      items: N,
      lockScreenKiB: lock.totalKiB,
      builtKiB: built.totalKiB,
      kibPerRow: Math.round(((built.totalKiB - lock.totalKiB) / N) * 10) / 10,
      lockScreenByProcess: lock.byName,
      builtByProcess: built.byName,
      load: loadAverage(),
    };
    console.log(
      `row memory at ${N}: lock screen ${Math.round(lock.totalKiB / 1024)} MiB, every row built ${Math.round(built.totalKiB / 1024)} MiB: ` +
        `${figures.kibPerRow} KiB a row (load ${figures.load.join(", ")})\n${JSON.stringify(figures)}`,
    );
    const out = path.join(SOURCE_DIR, "build/default/bench");
    mkdirSync(out, { recursive: true });
    writeFileSync(path.join(out, `ui-row-memory-window-${N}.json`), JSON.stringify(figures, null, 2) + "\n");
  });
}
