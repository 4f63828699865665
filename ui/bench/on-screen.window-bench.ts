// What the user sees in the real window, read from the X display's pixels rather than the page's
// clock: Enter on the unlock form to the list on screen (its first row painted), and a row click
// to that row's detail on screen, at 10 to 10,000 seeded logins, for WebKit's hardware
// acceleration policies side by side (the probe's VAULT_PROBE_ACCELERATION; the program itself
// draws on the CPU). The password is typed and Enter pressed through X, the window holding the
// input focus as a desktop gives it; tarvokseal-screen-watch reads the screen on X damage events.
// The vault has the program's own key derivation costs. Prints a table with the load average and
// writes build/default/bench/ui-on-screen-window.json; the pictures the detector matched against
// and what it saw go to build/default/bench/on-screen/. SCREEN_SIZES=100,1000 and SCREEN_POLICIES=never pick a part.
import { execFileSync } from "node:child_process";
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { SOURCE_DIR } from "../e2e/page-files";
import { ScreenWatch } from "./screen-watch";
import { BENCH_PASSWORD, reloadOntoSeededVault } from "./seeded-window";
import { launch, test, waitUntil, type WindowApp } from "../window/driver";

const SIZES = (process.env.SCREEN_SIZES ?? "10,100,1000,10000").split(",").map(Number);
// "always" is WebKit's default, what the program ran with before it chose "never".
const POLICIES = (process.env.SCREEN_POLICIES ?? "never,always").split(",");
const RUNS = 3;
// Typed through X, so only what the watcher can type: lower-case letters and spaces.
const TYPED_PASSWORD = "window bench typed passphrase";
// How long the unlock form stands before the user starts typing.
const IDLE_BEFORE_TYPING_MS = 1500;
const WAIT_LIMIT_MS = 30_000;
const OUT_DIR = path.join(SOURCE_DIR, "build/default/bench");
const WATCH_BINARY =
  process.env.VAULT_SCREEN_WATCH_BIN ?? path.join(SOURCE_DIR, "build/default/tests/platform_linux/tarvokseal-screen-watch");

const PICTURES_DIR = path.join(OUT_DIR, "on-screen");
const picture = (name: string) => path.join(PICTURES_DIR, `${name}.ppm`);
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const load1 = () => Number(readFileSync("/proc/loadavg", "utf8").split(" ")[0]);

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Keeps the region as the picture `name` once it shows a drawing that stays for 3 s (a
 *  composited view can hold an early frame, even a blank one, for more than a second). */
async function grab(watch: ScreenWatch, name: string, box: Box): Promise<void> {
  await watch.send(`grab ${name} ${box.x} ${box.y} ${box.width} ${box.height} 3000 ${2 * WAIT_LIMIT_MS}`);
}

/** Milliseconds from the action to `name` on screen, and to the region's first change. Saves
 *  what the detector saw as `<saveAs>-changed` and `<saveAs>-shown`. */
async function until(
  watch: ScreenWatch,
  action: string,
  name: string,
  saveAs: string,
): Promise<{ shown: number | null; firstChange: number; damages: number }> {
  const [word, shown, firstChange, damages] = (await watch.send(`${action} ${name} ${WAIT_LIMIT_MS}`)).split(" ");
  await watch.send(`save changed ${picture(`${saveAs}-changed`)}`);
  await watch.send(`save last ${picture(`${saveAs}-shown`)}`);
  // A composited view may never show the settled picture again: counted as missed.
  return { shown: word === "shown" ? Number(shown) : null, firstChange: Number(firstChange), damages: Number(damages) };
}

function programWindow(): string {
  return execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Tarvokseal"], { encoding: "utf8" }).trim().split("\n")[0];
}

// In the page (its CSS pixels are the window's: no decorations under Xvfb, scale 1). The list's
// first row without its right end, where a scroll bar may come and go, and the row to click:
// the first one in view whose title starts otherwise than the first row's, so that its detail's
// heading differs from the shown one by more than a digit.
const LIST_GEOMETRY = `
  const box = (r) => ({ x: Math.round(r.left), y: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) });
  const rows = [...document.querySelectorAll(".item-row")];
  const list = document.querySelector(".items-list").getBoundingClientRect();
  const first = rows[0].getBoundingClientRect();
  const word = (row) => row.querySelector(".item-title").textContent.split(" ")[0];
  const target = rows.slice(1).find((row) => { const r = row.getBoundingClientRect(); return r.bottom <= list.bottom && word(row) !== word(rows[0]); })
    ?? rows[1];
  return { firstRow: { x: Math.round(first.left) + 2, y: Math.round(first.top) + 2, width: Math.round(first.width * 0.6), height: Math.round(first.height) - 4 },
           target: box(target.getBoundingClientRect()), targetTitle: target.querySelector(".item-title").textContent,
           window: { width: innerWidth, height: innerHeight } };`;

const HEADING_BOX = `const h = document.querySelector(".detail-heading");
  if (!h || h.textContent !== arguments[0]) return null;
  const r = h.getBoundingClientRect();
  return { x: Math.round(r.left), y: Math.round(r.top), width: Math.max(1, Math.round(r.width)), height: Math.max(1, Math.round(r.height)) };`;

const ROWS_IN_PAGE = `return document.querySelectorAll(".item-row").length >= arguments[0] && !!document.querySelector(".detail-heading");`;

/** A vault of `logins` seeded logins under TYPED_PASSWORD at the program's own costs: seeded
 *  by the headless host (cheap costs), then re-keyed in the window by the program. */
async function prepareVault(win: WindowApp, logins: number): Promise<string> {
  await reloadOntoSeededVault(win, logins);
  await win.session.executeAsync(
    `const [old, next, done] = arguments; const b = window.__TARVOKSEAL__;
     b.invoke("unlock", { password: old }).then(() => b.invoke("change_password", { current: old, next }))
       .then(() => b.invoke("lock", {})).then(() => done(true), (e) => done(JSON.stringify(e)));`,
    BENCH_PASSWORD,
    TYPED_PASSWORD,
  );
  const copy = mkdtempSync(path.join(os.tmpdir(), `tarvokseal-on-screen-${logins}-`));
  cpSync(win.dataDir, copy, { recursive: true });
  return copy;
}

/** Reloads onto the unlock form of the vault copied from `vault`; answers once the form shows. */
async function unlockForm(win: WindowApp, vault: string, copyFirst: boolean) {
  if (copyFirst) {
    await win.field("Master password (min 12 chars)");
    mkdirSync(win.dataDir, { recursive: true });
    cpSync(vault, win.dataDir, { recursive: true });
  }
  // The back end stays unlocked across a reload; the old page answers until the reload has replaced it.
  await win.session.executeAsync(`const done = arguments[0]; window.__TARVOKSEAL__.invoke("lock", {}).then(done, done);`);
  await win.exec("window.__replaced = true; location.reload();");
  await waitUntil(() => win.exec<boolean>("return !window.__replaced;"), { timeout: 20_000, message: "the page reloaded" });
  const field = await win.field("Master password", { timeout: 20_000 });
  await win.exec("arguments[0].focus();", field);
  return field;
}

interface Geometry {
  firstRow: Box;
  target: Box;
  targetTitle: string;
  window: { width: number; height: number };
}

interface Run {
  // null: not on screen within WAIT_LIMIT_MS
  enterToListMs: number | null;
  enterToFirstChangeMs: number;
  clickToDetailMs: number | null;
  load1: number;
}

/** `copy`: the window's data folder does not hold the vault yet. */
async function measure(win: WindowApp, vault: string, copy: boolean, logins: number, policy: string): Promise<Run[]> {
  const watch = ScreenWatch.start(WATCH_BINARY, programWindow());
  try {
    const runs: Run[] = [];
    let geometry: Geometry | null = null;
    // Pass 0 takes the pictures the later passes wait for.
    for (let pass = 0; pass <= RUNS; pass++) {
      const field = await unlockForm(win, vault, copy && pass === 0);
      const away = geometry ? `move ${geometry.window.width + 40} ${geometry.window.height + 40}` : "move 1100 760";
      await watch.send(away);
      await watch.send("focus");
      await sleep(IDLE_BEFORE_TYPING_MS);
      await watch.send(`type ${TYPED_PASSWORD}`);
      // The keys reach the page after the X server has taken them.
      await waitUntil(() => win.exec<boolean>("return arguments[0].value.length === arguments[1];", field, TYPED_PASSWORD.length), {
        timeout: 20_000,
        message: "the typed password in the field",
      }).catch(async (error) => {
        const state = await win.exec<string>("return arguments[0].value.length + ' characters, focus on ' + document.activeElement?.id;", field);
        throw new Error(`${String(error)} (${state})`);
      });
      await sleep(200);
      const load = load1();
      if (!geometry) {
        await watch.send("key Return");
        await waitUntil(() => win.exec<boolean>(ROWS_IN_PAGE, logins), { timeout: WAIT_LIMIT_MS, message: "every row" });
        await win.frames(3);
        const found = await win.exec<Geometry>(LIST_GEOMETRY);
        geometry = found;
        await grab(watch, "list", found.firstRow);
        await watch.send(`click ${found.target.x + 20} ${found.target.y + Math.round(found.target.height / 2)}`);
        const heading = await waitUntil(() => win.exec<Box | null>(HEADING_BOX, found.targetTitle), { message: "the clicked row's detail" });
        await win.frames(3);
        await grab(watch, "detail", heading);
        await watch.send(`save list ${picture(`list-${logins}-${policy}`)}`);
        await watch.send(`save detail ${picture(`detail-${logins}-${policy}`)}`);
        continue;
      }
      const list = await until(watch, "key Return", "list", `list-${logins}-${policy}-run${pass}`);
      await waitUntil(() => win.exec<boolean>(ROWS_IN_PAGE, logins), { timeout: WAIT_LIMIT_MS, message: "every row" });
      await win.frames(3);
      const { target } = geometry;
      const detail = await until(watch, `click ${target.x + 20} ${target.y + Math.round(target.height / 2)}`, "detail", `detail-${logins}-${policy}-run${pass}`);
      runs.push({ enterToListMs: list.shown, enterToFirstChangeMs: list.firstChange, clickToDetailMs: detail.shown, load1: load });
    }
    return runs;
  } finally {
    await watch.stop();
  }
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
function spread(values: (number | null)[]): string {
  const xs = values.filter((x): x is number => x !== null && x >= 0);
  const missed = values.length - xs.length;
  const text = xs.length ? `${Math.round(median(xs))} (${Math.round(Math.min(...xs))}-${Math.round(Math.max(...xs))})` : "-";
  return missed ? `${text}, ${missed} missed (> ${WAIT_LIMIT_MS / 1000} s)` : text;
}

test("what the user sees in the real window, by hardware acceleration policy", async () => {
  test.setTimeout(3_600_000);
  if (process.env.WEBKIT_DISABLE_COMPOSITING_MODE) {
    throw new Error("WEBKIT_DISABLE_COMPOSITING_MODE is set: every policy would draw alike (unset it)");
  }
  rmSync(PICTURES_DIR, { recursive: true, force: true });
  mkdirSync(PICTURES_DIR, { recursive: true });
  const results: { logins: number; policy: string; runs: Run[]; error?: string }[] = [];
  const vaults = new Map<number, string>();
  try {
    for (const logins of SIZES) {
      for (const policy of POLICIES) {
        process.env.VAULT_PROBE_ACCELERATION = policy;
        const { app, close } = await launch();
        try {
          const copy = vaults.has(logins);
          if (!copy) vaults.set(logins, await prepareVault(app, logins));
          results.push({ logins, policy, runs: await measure(app, vaults.get(logins)!, copy, logins, policy) });
        } catch (error) {
          // One policy's failure (a web process lost, say) is a figure too: the others go on.
          results.push({ logins, policy, runs: [], error: String(error).split("\n")[0].slice(0, 120) });
        } finally {
          await close().catch(() => {});
        }
      }
    }
  } finally {
    delete process.env.VAULT_PROBE_ACCELERATION;
    for (const vault of vaults.values()) rmSync(vault, { recursive: true, force: true });
  }
  const lines = [
    `| logins | policy | Enter → list on screen, ms | Enter → first change there, ms | row click → detail on screen, ms | load (1 min) |`,
    `|---|---|---|---|---|---|`,
    ...results.map(({ logins, policy, runs, error }) =>
      error
        ? `| ${logins.toLocaleString("en")} | ${policy} | failed: ${error} | | | |`
        : `| ${logins.toLocaleString("en")} | ${policy} | ${spread(runs.map((r) => r.enterToListMs))} | ${spread(runs.map((r) => r.enterToFirstChangeMs))} | ` +
          `${spread(runs.map((r) => r.clickToDetailMs))} | ${runs.map((r) => r.load1.toFixed(1)).join(", ")} |`),
  ];
  console.log(`median (min-max) of ${RUNS} runs\n` + lines.join("\n"));
  execFileSync("mogrify", ["-format", "png", ...readdirSync(PICTURES_DIR).map((name) => path.join(PICTURES_DIR, name))]);
  for (const name of readdirSync(PICTURES_DIR)) if (name.endsWith(".ppm")) rmSync(path.join(PICTURES_DIR, name));
  mkdirSync(OUT_DIR, { recursive: true });
  writeFileSync(path.join(OUT_DIR, "ui-on-screen-window.json"), JSON.stringify(results, null, 2) + "\n");
});
