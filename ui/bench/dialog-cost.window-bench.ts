// What a change that touches the whole page costs WebKitGTK in the real window over a long list.
// A vault of N seeded logins is unlocked and fully built; then, in page time, each change is
// made and undone, and the page times the call, the style and the layout it leaves (each forced
// at once) and the two frames after it. The program's own shortcuts sheet is timed as a user
// meets it: Ctrl+/ and Esc, each to the page settled, with every frame gap over 34 ms. An idle
// list's frames say what a rendering update costs with nothing changed. Each of the program's
// own dialogs over the list is opened and closed as a user does it (key or click), each step
// timed by its longest frame gap up to the dialog shown (or gone) and the page still. Runs only
// when asked:
//   VAULT_DIALOG_COST=1 playwright test -c bench/window.config.ts dialog-cost
// DIALOG_ROWS=2000,10000 picks the sizes, DIALOG_KINDS=modal,sheet,dialogs the changes, and DIALOG_CSS
// a JSON array of style sheets, each timed in turn over the same list ("" the page as it is);
// DIALOG_SCRIPT runs in the page once before them.
import os from "node:os";
import { unlockSeededVault } from "./seeded-window";
import { settled as settledFor, WATCH_FRAMES } from "./frame-gaps";
import { test, Keys, waitUntil, type WindowApp } from "../window/driver";
import type { DialogFlow } from "./dialog-flow";

const settled = (win: WindowApp) => settledFor(win, 1000, 120_000);

const loadAverage = () => os.loadavg().map((x) => Math.round(x * 10) / 10);

// In the page: makes (or, with `undo`, undoes) one change, then forces style and layout.
// - modal, show: a bare dialog shown as a modal (the rest of the page turns inert) or not;
// - inert: the main layout made inert by its attribute;
// - park: the row groups past the third out of the styled tree, their boxes at their height
//   (every height read before any is written);
// - pane: a layout change beside the list (the right pane's padding);
// - klass: a class on the body that no rule names (the floor).
const TIME = `
  const [kind, undo] = arguments; const done = arguments[arguments.length - 1];
  const w = window; w.__dlg ??= document.body.appendChild(document.createElement("dialog"));
  const d = w.__dlg; const main = document.querySelector(".main-layout");
  const groups = () => [...document.querySelectorAll(".row-group")].slice(3);
  const park = () => { const heights = groups().map((g) => g.offsetHeight);
    groups().forEach((g, i) => { g.style.height = heights[i] + "px"; for (const row of g.children) row.style.display = "none"; }); };
  const unpark = () => groups().forEach((g) => { g.style.height = ""; for (const row of g.children) row.style.display = ""; });
  const pane = document.querySelector(".right-pane");
  const acts = {
    modal: [() => d.showModal(), () => d.close()],
    show: [() => d.show(), () => d.close()],
    inert: [() => main.setAttribute("inert", ""), () => main.removeAttribute("inert")],
    park: [park, unpark],
    pane: [() => (pane.style.paddingTop = "1px"), () => (pane.style.paddingTop = "")],
    klass: [() => document.body.classList.add("x-probe"), () => document.body.classList.remove("x-probe")],
  };
  const act = acts[kind][undo ? 1 : 0];
  const t0 = performance.now();
  act();
  const t1 = performance.now();
  void getComputedStyle(document.querySelector(".item-row:last-child") ?? document.body).color;
  const ts = performance.now();
  void document.body.offsetHeight;
  const t2 = performance.now();
  requestAnimationFrame(() => requestAnimationFrame(() => {
    const t3 = performance.now();
    done({ callMs: Math.round(t1 - t0), styleMs: Math.round(ts - t1), layoutMs: Math.round(t2 - ts), twoFramesMs: Math.round(t3 - t2) });
  }));`;

// In the page: the frames of the next 1.5 s, idle: their count, median and longest gap.
const IDLE = `
  const done = arguments[arguments.length - 1]; const gaps = []; let last = performance.now(); const end = last + 1500;
  const loop = () => { const n = performance.now(); gaps.push(n - last); last = n; if (n < end) requestAnimationFrame(loop);
    else { gaps.sort((a, b) => a - b); done({ frames: gaps.length, medianGapMs: Math.round(gaps[gaps.length >> 1]), longestGapMs: Math.round(gaps.at(-1)) }); } };
  requestAnimationFrame(loop);`;

async function chord(win: WindowApp, keys: string[]) {
  const actions = [...keys.map((value) => ({ type: "keyDown", value })), ...[...keys].reverse().map((value) => ({ type: "keyUp", value }))];
  await win.session.send("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  await win.session.send("DELETE", "/actions");
}

const SIZES = (process.env.DIALOG_ROWS ?? "10000").split(",").map(Number);
const KINDS = (process.env.DIALOG_KINDS ?? "klass,pane,modal,show,inert,park,sheet,dialogs,idle").split(",");

const ROW = ".item-row.is-selected";
const clickOn = (css: string) => async (win: WindowApp) => (await win.find(css)).click();
const press = (...keys: string[]) => (win: WindowApp) => chord(win, keys);
const escape = press(Keys.Escape);


const FLOWS: DialogFlow<WindowApp>[] = [
  { title: "Settings", open: clickOn('[title="Settings (Ctrl+,)"]'), close: escape },
  { title: "Keyboard Shortcuts", before: clickOn(ROW), open: press(Keys.Control, "/"), close: escape },
  { title: "New Item", before: clickOn(ROW), open: press(Keys.Control, "n"), close: escape },
  { title: "Delete Item", before: clickOn(ROW), open: press(Keys.Delete), close: clickOn('dialog[open] .modal-footer button') },
  {
    title: "Change Master Password",
    before: async (win) => {
      await clickOn('[title="Settings (Ctrl+,)"]')(win);
      await win.waitFor('dialog[open][aria-label="Settings"]');
      await settled(win);
    },
    open: async (win) => (await win.button("Change master password…")).click(),
    close: escape,
    after: escape,
  },
  {
    title: "Add Custom Field",
    // A new secret's editor, the one that takes custom fields.
    before: async (win) => {
      await clickOn(ROW)(win);
      await chord(win, [Keys.Control, "n"]);
      await (await win.waitFor('dialog[open] .template-card')).click();
      await win.button("Add Custom Field");
      await settled(win);
    },
    open: async (win) => (await win.button("Add Custom Field")).click(),
    close: escape,
    after: escape,
  },
];

const isShown = (win: WindowApp, title: string) =>
  win.exec<boolean>(`return document.querySelector(\`dialog[open][aria-label="\${arguments[0]}"]\`) !== null;`, title);

/** Runs one timed step: the watch armed, the step, the dialog shown (or gone), the page still;
 * answers the longest frame gap and every gap over 34 ms. */
async function timedStep(win: WindowApp, title: string, step: (win: WindowApp) => Promise<void>, shown: boolean) {
  await win.exec(WATCH_FRAMES);
  await step(win);
  await waitUntil(async () => (await isShown(win, title)) === shown, { message: `${title} ${shown ? "shown" : "gone"}` });
  await settled(win);
  const gaps = await win.exec<[number, number][]>(`return window.__gaps.list;`);
  return { longestGapMs: Math.round(Math.max(0, ...gaps.map(([a, z]) => z - a))), gapsMs: gaps.map(([a, z]) => Math.round(z - a)) };
}
const CSS: string[] = JSON.parse(process.env.DIALOG_CSS ?? '[""]');

for (const N of SIZES) {
  test(`whole-page changes at ${N} logins in the real window`, async ({ win }) => {
    test.skip(process.env.VAULT_DIALOG_COST !== "1", "runs only when asked");
    test.setTimeout(1_800_000);
    await unlockSeededVault(win, N);
    // DIALOG_SCRIPT runs once in the page before the timings (to edit the rows' markup, say).
    if (process.env.DIALOG_SCRIPT) await win.exec(process.env.DIALOG_SCRIPT);
    for (const css of CSS) {
      await win.exec(
        `document.getElementById("dialog-cost-css")?.remove(); const s = document.createElement("style"); s.id = "dialog-cost-css"; s.textContent = arguments[0]; document.head.append(s);`,
        css,
      );
      await win.exec(WATCH_FRAMES);
      await settled(win);
      const line = (figures: object) => console.log(JSON.stringify({ items: N, css: css.slice(0, 60), ...figures, load: loadAverage() }));
      for (const kind of KINDS) {
        if (kind === "idle") {
          line({ kind, ...(await win.session.executeAsync<object>(IDLE)) });
        } else if (kind === "dialogs") {
          for (const flow of FLOWS) {
            if (flow.before) await flow.before(win);
            line({ kind, dialog: flow.title, step: "open", ...(await timedStep(win, flow.title, flow.open, true)) });
            line({ kind, dialog: flow.title, step: "close", ...(await timedStep(win, flow.title, flow.close, false)) });
            if (flow.after) await flow.after(win);
            await win.exec(WATCH_FRAMES);
            await settled(win);
          }
        } else if (kind === "sheet") {
          for (const [step, keys, open] of [["open", [Keys.Control, "/"], true], ["close", [Keys.Escape], false]] as const) {
            if (open) await (await win.find(".item-row.is-selected")).click();
            await win.exec(WATCH_FRAMES);
            await chord(win, [...keys]);
            await waitUntil(() => win.exec<boolean>(`return (document.querySelector("dialog[open]") !== null) === arguments[0];`, open), { message: step });
            await settled(win);
            const gaps = await win.exec<[number, number][]>(`return window.__gaps.list;`);
            line({ kind, step, longestGapMs: Math.round(Math.max(0, ...gaps.map(([a, z]) => z - a))), gapsMs: gaps.map(([a, z]) => Math.round(z - a)) });
          }
        } else {
          for (const undo of [false, true]) {
            line({ kind, step: undo ? "undo" : "do", ...(await win.session.executeAsync<object>(TIME, kind, undo)) });
            await win.exec(WATCH_FRAMES);
            await settled(win);
          }
        }
      }
    }
  });
}
