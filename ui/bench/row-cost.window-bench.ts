// What one list row costs WebKitGTK in the real window. The program's own list is swapped for a
// copy holding N copies of its real row (or of a variant: other CSS, other markup), and the page
// times, in page time: building the rows to the next paint (style, layout), one change of the
// selection, End, narrowing to a tenth and to a few rows, and every row back. Runs only when
// asked (VAULT_ROW_SWEEP=1; about half an hour in full):
//   VAULT_ROW_SWEEP=1 playwright test -c bench/window.config.ts row-cost
// SWEEP_ROWS=1000,10000 and SWEEP_VARIANTS=real,bare pick a part of the sweep.
import { mkdirSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { SOURCE_DIR } from "../e2e/page-files";
import { BENCH_PASSWORD, reloadOntoSeededVault } from "./seeded-window";
import { test, Keys, waitUntil } from "../window/driver";

const loadAverage = () => os.loadavg().map((x) => Math.round(x * 10) / 10);

// Markup: "real" is the program's own row (cloned from the list), "bare" a <div>text</div>,
// "flat" the row's texts as plain absolutely placed spans. CSS is added under #sweep, so it
// overrides the row's own rules.
const NO_CV = "content-visibility: visible; contain-intrinsic-size: none;";
// The hide-* variants keep the real row and change how a filtered-out row ([hidden]) leaves the
// view: display: none throws its style away, so every row shown again is styled afresh.
const HIDE_ABS = "display: flex; visibility: hidden; position: absolute; top: 0; left: 0;";
const HIDE_ZERO = "display: flex; visibility: hidden; height: 0; min-height: 0; padding-top: 0; padding-bottom: 0; border-width: 0; margin-top: -4px;";
const VARIANTS: Record<string, { markup: "real" | "bare" | "flat" | "nosvg" | "nomono" | "noaria" | "svg-empty" | "inline-svg" | "mask" | "use"; css: string; groups?: number; noInherit?: boolean; noPseudo?: boolean; wrap?: boolean; boxHide?: boolean }> = {
  real: { markup: "real", css: "" },
  "hide-vis-abs": { markup: "real", css: `.item-row[hidden] { ${HIDE_ABS} }` },
  "hide-vis-abs-strict": { markup: "real", css: `.item-row[hidden] { ${HIDE_ABS} width: 0; height: 0; padding: 0; border-width: 0; contain: strict; }` },
  "hide-cvh-abs": { markup: "real", css: `.item-row[hidden] { ${HIDE_ABS} width: 0; height: 0; padding: 0; border-width: 0; content-visibility: hidden; }` },
  // In the flow but of no height, the negative margin taking back the list's gap.
  "hide-zero": { markup: "real", css: `.item-row[hidden] { ${HIDE_ZERO} contain: strict; }` },
  "hide-zero-cvh": { markup: "real", css: `.item-row[hidden] { ${HIDE_ZERO} contain: strict; content-visibility: hidden; }` },
  // Not a way to hide (the row stays in the accessibility tree): out of view through properties
  // that do not inherit only, to see whether the restyle of a row's children is what costs.
  "hide-clip": { markup: "real", css: ".item-row[hidden] { display: flex; position: absolute; top: 0; left: 0; width: 0; height: 0; padding: 0; border-width: 0; overflow: hidden; contain: strict; }" },
  // display: none on a wrapper (display: contents while shown) instead of on the row.
  "hide-wrap": { markup: "real", css: ".w-row { display: contents; } .w-row[hidden] { display: none; }", wrap: true },
  // The row as it was: the glyph an <svg> with a <use> of one drawing, the list a block of rows
  // apart by their margins.
  "use-block": { markup: "use", css: ".items-list { display: block; padding-bottom: 4px; } .item-row { margin-bottom: 4px; } .item-kind-glyph { display: inline-flex; width: auto; height: auto; background: none; -webkit-mask: none; mask: none; }" },
  "real-no-pseudo-reset": { markup: "real", css: "", noPseudo: true },
  "use-flex": { markup: "use", css: ".item-kind-glyph { display: inline-flex; width: auto; height: auto; background: none; -webkit-mask: none; mask: none; }" },
  "real-no-cv": { markup: "real", css: `.item-row { ${NO_CV} }` },
  "real-cv-fixed-size": { markup: "real", css: ".item-row { contain-intrinsic-size: 50px; }" },
  "real-cv-height": { markup: "real", css: ".item-row { height: 50px; box-sizing: border-box; contain-intrinsic-size: none; }" },
  "real-strict": { markup: "real", css: `.item-row { ${NO_CV} contain: strict; height: 50px; box-sizing: border-box; }` },
  "real-lss": { markup: "real", css: `.item-row { ${NO_CV} contain: layout size style; height: 50px; box-sizing: border-box; }` },
  "real-cv-strict": { markup: "real", css: ".item-row { contain: strict; height: 50px; box-sizing: border-box; contain-intrinsic-size: none; }" },
  "real-no-transition": { markup: "real", css: ".item-row, .item-row * { transition: none !important; }" },
  "real-no-ellipsis": { markup: "real", css: ".item-row * { text-overflow: clip !important; }" },
  "real-block": {
    markup: "real",
    css: `.item-row { display: block; height: 50px; box-sizing: border-box; }
      .item-row > * { position: absolute; } .monogram { left: 14px; top: 8px; }
      .item-text { left: 58px; right: 38px; top: 7px; display: block; } .item-text > * { display: block; }
      .item-kind-glyph { right: 12px; top: 17px; }`,
  },
  "real-flexlist": { markup: "real", css: ".items-list { display: flex; flex-direction: column; gap: 4px; } .item-row { margin-bottom: 0; flex-shrink: 0; }" },
  "real-flexlist-no-cv": { markup: "real", css: `.items-list { display: flex; flex-direction: column; gap: 4px; } .item-row { margin-bottom: 0; flex-shrink: 0; ${NO_CV} }` },
  "real-gridlist": { markup: "real", css: ".items-list { display: grid; align-content: start; gap: 4px; } .item-row { margin-bottom: 0; }" },
  "real-groups": { markup: "real", css: "", groups: 100 },
  // The list's own groups (contained boxes of 100 rows), a group whose rows all go hidden whole.
  "real-boxes": { markup: "real", css: ".g-box { display: flex; flex-direction: column; gap: 4px; flex-shrink: 0; contain: layout paint style; } .g-box[hidden] { display: none; }", groups: 100 },
  "real-boxes-hide": { markup: "real", css: ".g-box { display: flex; flex-direction: column; gap: 4px; flex-shrink: 0; contain: layout paint style; } .g-box[hidden] { display: none; }", groups: 100, boxHide: true },
  // The real boxes less one thing each: which of the row's parts makes a frame's cost grow with the rows.
  "real-boxes-no-transition": { markup: "real", css: ".g-box { display: flex; flex-direction: column; gap: 4px; flex-shrink: 0; contain: layout paint style; } .g-box[hidden] { display: none; } .item-row, .item-row * { transition: none !important; }", groups: 100 },
  "noaria-boxes": { markup: "noaria", css: ".g-box { display: flex; flex-direction: column; gap: 4px; flex-shrink: 0; contain: layout paint style; } .g-box[hidden] { display: none; }", groups: 100 },
  "nomono-boxes": { markup: "nomono", css: ".g-box { display: flex; flex-direction: column; gap: 4px; flex-shrink: 0; contain: layout paint style; } .g-box[hidden] { display: none; }", groups: 100 },
  "nosvg-boxes": { markup: "nosvg", css: ".g-box { display: flex; flex-direction: column; gap: 4px; flex-shrink: 0; contain: layout paint style; } .g-box[hidden] { display: none; }", groups: 100 },
  "bare-boxes": { markup: "bare", css: ".b-row { height: 50px; content-visibility: auto; contain-intrinsic-size: auto 50px; } .g-box[hidden] { display: none; }", groups: 100 },
  "flex-mask": {
    markup: "mask",
    css: `.items-list { display: flex; flex-direction: column; gap: 4px; } .item-row { margin-bottom: 0; flex-shrink: 0; } .item-kind-glyph { width: 14px; height: 14px; background-color: currentColor;
      -webkit-mask: var(--sweep-glyph) center / 14px 14px no-repeat; mask: var(--sweep-glyph) center / 14px 14px no-repeat; }`,
  },
  "flex-nosvg": { markup: "nosvg", css: ".items-list { display: flex; flex-direction: column; gap: 4px; } .item-row { margin-bottom: 0; flex-shrink: 0; }" },
  "flex-noinherit": { markup: "real", css: ".items-list { display: flex; flex-direction: column; gap: 4px; } .item-row { margin-bottom: 0; flex-shrink: 0; }", noInherit: true },
  "bare-no-cv-noinherit": { markup: "bare", css: ".b-row { height: 50px; }", noInherit: true },
  "nosvg": { markup: "nosvg", css: "" },
  "nomono": { markup: "nomono", css: "" },
  "svg-empty": { markup: "svg-empty", css: "" },
  "inline-svg": { markup: "inline-svg", css: "" },
  mask: {
    markup: "mask",
    css: `.item-kind-glyph { width: 14px; height: 14px; background-color: currentColor;
      -webkit-mask: var(--sweep-glyph) center / 14px 14px no-repeat; mask: var(--sweep-glyph) center / 14px 14px no-repeat; }`,
  },
  "noaria": { markup: "noaria", css: "" },
  "list-contain": { markup: "real", css: ".items-list { contain: strict; }" },
  "list-will-change": { markup: "real", css: ".items-list { will-change: transform; }" },
  bare: { markup: "bare", css: ".b-row { height: 50px; content-visibility: auto; contain-intrinsic-size: auto 50px; }" },
  "bare-cis-fixed": { markup: "bare", css: ".b-row { height: 50px; content-visibility: auto; contain-intrinsic-size: 50px; }" },
  "bare-cv-only": { markup: "bare", css: ".b-row { height: 50px; content-visibility: auto; }" },
  "bare-cv-hidden": { markup: "bare", css: ".b-row { height: 50px; content-visibility: hidden; }" },
  "bare-relative": { markup: "bare", css: ".b-row { height: 50px; position: relative; }" },
  "bare-overflow": { markup: "bare", css: ".b-row { height: 50px; overflow: hidden; }" },
  "bare-paint": { markup: "bare", css: ".b-row { height: 50px; contain: paint; }" },
  "bare-layout": { markup: "bare", css: ".b-row { height: 50px; contain: layout; }" },
  "bare-size": { markup: "bare", css: ".b-row { height: 50px; contain: size; }" },
  "bare-isolate": { markup: "bare", css: ".b-row { height: 50px; isolation: isolate; }" },
  "bare-overflow-groups": { markup: "bare", css: ".b-row { height: 50px; overflow: hidden; }", groups: 100 },
  "bare-flex": { markup: "bare", css: ".b-row { height: 50px; display: flex; }" },
  "bare-overflow-flexlist": { markup: "bare", css: ".b-row { height: 50px; overflow: hidden; flex-shrink: 0; } .items-list { display: flex; flex-direction: column; gap: 4px; }" },
  "bare-overflow-gridlist": { markup: "bare", css: ".b-row { height: 50px; overflow: hidden; } .items-list { display: grid; align-content: start; gap: 4px; }" },
  "bare-cv-flexlist": { markup: "bare", css: ".b-row { height: 50px; flex-shrink: 0; content-visibility: auto; contain-intrinsic-size: auto 50px; } .items-list { display: flex; flex-direction: column; gap: 4px; }" },
  "bare-no-cv": { markup: "bare", css: ".b-row { height: 50px; }" },
  flat: {
    markup: "flat",
    css: `.f-row { position: relative; height: 50px; margin-bottom: 4px; content-visibility: auto; contain-intrinsic-size: auto 50px; }
      .f-row > span { position: absolute; left: 58px; right: 38px; white-space: nowrap; overflow: hidden; }
      .f-row > span + span { top: 26px; }`,
  },
  "flat-no-cv": {
    markup: "flat",
    css: `.f-row { position: relative; height: 50px; margin-bottom: 4px; }
      .f-row > span { position: absolute; left: 58px; right: 38px; white-space: nowrap; overflow: hidden; }
      .f-row > span + span { top: 26px; }`,
  },
};

// In the page: window.__sweep(n, markup, css) runs one variant; its figures land in window.__swept.
const INSTALL = `
window.__sweep = async (n, markup, css, groups, noInherit, noPseudo, wrap, boxHide) => {
  const edited = [];
  if (noPseudo) for (const sheet of document.styleSheets) for (const rule of sheet.cssRules)
    if (rule.selectorText && /^\\*,/.test(rule.selectorText)) { edited.push([rule, null, rule.selectorText]); rule.selectorText = "*"; }
  if (noInherit) for (const sheet of document.styleSheets) for (const rule of sheet.cssRules)
    if (rule.selectorText && /^\\*,/.test(rule.selectorText)) for (const p of ["font-family", "color"]) {
      edited.push([rule, p, rule.style.getPropertyValue(p)]); rule.style.removeProperty(p); }
  const now = () => performance.now();
  const painted = () => new Promise((done) => requestAnimationFrame(() => { const c = new MessageChannel(); c.port1.onmessage = () => done(now()); c.port2.postMessage(null); }));
  const real = document.querySelector(".items-list:not(#sweep)");
  document.getElementById("sweep")?.remove();
  document.getElementById("sweep-style")?.remove();
  const style = document.createElement("style");
  style.id = "sweep-style";
  style.textContent = css.replace(/(^|\\})\\s*([^{}]+)\\{/g, (m, close, sel) => close + " " + sel.split(",").map((s) => "#sweep-root " + s.trim()).join(", ") + " {");
  document.head.appendChild(style);
  const list = real.cloneNode(false);
  list.id = "sweep";
  real.style.display = "none";
  real.parentElement.id = "sweep-root";
  real.parentElement.insertBefore(list, real);
  const template = [...real.querySelectorAll(".item-row")].find((r) => !r.classList.contains("is-selected"));
  const glyph = document.querySelector(".kind-glyph-defs svg").cloneNode(true);
  glyph.removeAttribute("id");
  if (!document.getElementById("sweep-glyph")) { const defs = glyph.cloneNode(true); defs.id = "sweep-glyph"; const box = document.createElement("div"); box.style.display = "none"; box.append(defs); document.body.append(box); }
  glyph.setAttribute("aria-hidden", "true");
  {
    const svg = glyph.cloneNode(true);
    svg.setAttribute("xmlns", "http://www.w3.org/2000/svg");
    document.documentElement.style.setProperty("--sweep-glyph", 'url("data:image/svg+xml,' + encodeURIComponent(svg.outerHTML) + '")');
  }
  const make = (i) => {
    const title = "Harbor Cloud Storage " + String(i + 1).padStart(5, "0");
    const subtitle = "sofia.rossi" + (i % 100) + "@mail.example.org";
    if (markup === "bare") { const d = document.createElement("div"); d.className = "b-row"; d.dataset.id = "i" + i; d.textContent = title; return d; }
    if (markup === "flat") {
      const d = document.createElement("div"); d.className = "f-row"; d.dataset.id = "i" + i; d.setAttribute("role", "option");
      const a = document.createElement("span"); a.textContent = title; const b = document.createElement("span"); b.textContent = subtitle;
      d.append(a, b); return d;
    }
    const row = template.cloneNode(true);
    row.dataset.id = "i" + i;
    row.setAttribute("aria-label", title + ", " + subtitle);
    row.querySelector(".item-title").textContent = title;
    row.querySelector(".item-subtitle").textContent = subtitle;
    if (markup === "nosvg" || markup === "mask") row.querySelector(".item-kind-glyph").replaceChildren();
    if (markup === "svg-empty") row.querySelector(".item-kind-glyph svg").replaceChildren();
    if (markup === "use") row.querySelector(".item-kind-glyph").innerHTML = '<svg width="14" height="14" aria-hidden="true"><use href="#sweep-glyph" /></svg>';
    if (markup === "inline-svg") row.querySelector(".item-kind-glyph").replaceChildren(glyph.cloneNode(true));
    if (markup === "nomono") row.querySelector(".monogram").remove();
    if (markup === "noaria") for (const a of ["role", "aria-selected", "aria-label", "tabindex"]) row.removeAttribute(a);
    return row;
  };
  await painted(); await painted();
  const out = { n, markup };
  let t = now();
  const frag = document.createDocumentFragment();
  let group = null;
  for (let i = 0; i < n; i++) {
    if (groups && i % groups === 0) { group = document.createElement("div"); group.className = "g-box"; group.setAttribute("role", "none"); frag.appendChild(group); }
    let row = make(i);
    if (wrap) { const w = document.createElement("div"); w.className = "w-row"; w.setAttribute("role", "none"); w.append(row); row = w; }
    (group ?? frag).appendChild(row);
  }
  list.appendChild(frag);
  out.dom = now() - t;
  let s = now();
  getComputedStyle(list.lastElementChild).color;
  out.style = now() - s;
  s = now();
  void list.scrollHeight;
  out.layout = now() - s;
  out.buildToPaint = (await painted()) - t;
  // A second paint: a row that content-visibility decides about after the first.
  s = now(); out.secondPaint = (await painted()) - s;
  // One selection change: a class on one row.
  const rows = groups ? [...list.querySelectorAll("[data-id]")] : [...list.children];
  const selectable = wrap ? rows[1].firstElementChild : rows[1];
  t = now(); selectable.classList.add("is-selected"); void list.scrollHeight; out.selectLayout = now() - t; out.selectPaint = (await painted()) - t;
  t = now(); list.scrollTop = list.scrollHeight; void list.scrollTop; out.endLayout = now() - t; out.endPaint = (await painted()) - t;
  out.endAtBottom = Math.abs(list.scrollTop + list.clientHeight - list.scrollHeight) < 2;
  s = now(); out.endSecondPaint = (await painted()) - s;
  list.scrollTop = 0; await painted(); await painted();
  t = now(); rows.forEach((r, i) => { if (i % 10 !== 0) r.hidden = true; }); out.narrowTenthSet = now() - t; void list.scrollHeight; out.narrowTenthLayout = now() - t; out.narrowTenthPaint = (await painted()) - t;
  // The scroll range must be the shown rows' alone, whatever hides the rest.
  out.tenthHeight = list.scrollHeight;
  t = now(); rows.forEach((r, i) => { if (i >= 50) r.hidden = true; }); void list.scrollHeight; out.narrowFewLayout = now() - t; out.narrowFewPaint = (await painted()) - t;
  out.fewHeight = list.scrollHeight;
  t = now(); list.scrollTop = list.scrollHeight; void list.scrollTop; out.fewEndPaint = (await painted()) - t;
  list.scrollTop = 0;
  t = now(); rows.forEach((r) => { r.hidden = false; }); out.clearSet = now() - t; void list.scrollHeight; out.clearLayout = now() - t; out.clearPaint = (await painted()) - t;
  s = now(); out.clearSecondPaint = (await painted()) - s;
  // A keystroke's narrowing as the list's titles give it: nine of fourteen runs of rows (the
  // services, in title order) hidden at once, each split into the script that sets the flags, the
  // style and the layout it leaves, and the paint; then every row back. With boxHide a group
  // whose rows all go is hidden first, so its rows change inside a box that is out of the page.
  const run = (i) => Math.floor((i * 14) / n);
  const gone = (i) => [0, 1, 2, 6, 7, 8, 9, 10, 12].includes(run(i));
  const boxes = groups ? [...list.children] : [];
  const timed = async (key, flip) => {
    const t0 = now(); flip(); const t1 = now();
    getComputedStyle(list.lastElementChild).color; const t2 = now();
    void list.scrollHeight; const t3 = now();
    out[key + "Set"] = t1 - t0; out[key + "Style"] = t2 - t1; out[key + "Layout"] = t3 - t2; out[key + "Paint"] = (await painted()) - t0;
  };
  await painted();
  await timed("narrowRuns", () => {
    if (boxHide) for (const box of boxes) if ([...box.children].every((r) => gone(Number(r.dataset.id.slice(1))))) box.hidden = true;
    rows.forEach((r, i) => { if (gone(i)) r.hidden = true; });
  });
  out.runsShown = rows.filter((r) => !r.hidden && !r.parentElement.hidden).length;
  await painted();
  await timed("clearRuns", () => { rows.forEach((r) => { r.hidden = false; }); for (const box of boxes) box.hidden = false; });
  await painted();
  // The flags alone, on rows out of the page: what the script pays for each.
  list.style.display = "none"; void list.scrollHeight;
  await timed("flagsOffPage", () => rows.forEach((r, i) => { if (gone(i)) r.hidden = true; }));
  rows.forEach((r) => { r.hidden = false; }); list.style.display = "";
  for (const k of Object.keys(out)) if (typeof out[k] === "number" && k !== "n") out[k] = Math.round(out[k]);
  list.remove(); real.style.display = ""; style.remove();
  for (const [rule, p, v] of edited) if (p === null) rule.selectorText = v; else rule.style.setProperty(p, v);
  out.edited = edited.length;
  window.__swept = out;
};`;

test("row cost sweep in the real window", async ({ win }) => {
  test.skip(process.env.VAULT_ROW_SWEEP !== "1", "the sweep runs only when asked");
  test.setTimeout(3_600_000);
  const field = await reloadOntoSeededVault(win, 20);
  await field.type(BENCH_PASSWORD + Keys.Enter);
  await win.waitFor(".item-row:not(.is-selected)", { timeout: 60_000 });
  await win.exec(INSTALL);

  const sizes = (process.env.SWEEP_ROWS ?? "1000,5000,10000").split(",").map(Number);
  const names = process.env.SWEEP_VARIANTS ? process.env.SWEEP_VARIANTS.split(",") : Object.keys(VARIANTS);
  const results: Record<string, unknown>[] = [];
  for (const name of names) {
    for (const n of sizes) {
      const variant = VARIANTS[name];
      await win.exec(
        "window.__swept = null; window.__sweep(...arguments);",
        n,
        variant.markup,
        variant.css,
        variant.groups ?? 0,
        variant.noInherit ?? false,
        variant.noPseudo ?? false,
        variant.wrap ?? false,
        variant.boxHide ?? false,
      );
      const out = await waitUntil(() => win.exec<Record<string, unknown> | null>("return window.__swept;"), {
        timeout: 600_000,
        message: `${name} at ${n}`,
      });
      const row = { variant: name, ...out, load: loadAverage()[0] };
      results.push(row);
      console.log(JSON.stringify(row));
    }
  }
  const out = path.join(SOURCE_DIR, "build/default/bench");
  mkdirSync(out, { recursive: true });
  writeFileSync(path.join(out, "ui-row-cost-window.json"), JSON.stringify(results, null, 2) + "\n");
});
