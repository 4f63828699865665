import { cpSync, mkdirSync } from "node:fs";
import { HostProcess } from "../e2e/host-process";
import { seededLogins } from "../e2e/seed-data";
import { test, Keys, waitUntil } from "../window/driver";
const PASSWORD = "Window bench passphrase 1";
const N = 10000;
const MEASURE = (act: string) => `const done = arguments[arguments.length - 1];
  const t0 = performance.now(); { ${act} } const t1 = performance.now();
  queueMicrotask(() => queueMicrotask(() => queueMicrotask(() => { const t2 = performance.now();
    document.querySelector(".items-list").getBoundingClientRect(); document.body.offsetHeight; const t3 = performance.now();
    requestAnimationFrame(() => { const t4 = performance.now(); setTimeout(() => done([t1 - t0, t2 - t1, t3 - t2, t4 - t3, performance.now() - t4].map(Math.round)), 0); }); })));`;
test("explore2", async ({ win }) => {
  await win.field("Master password (min 12 chars)");
  const host = new HostProcess();
  try {
    await host.call("create_vault", { password: PASSWORD });
    await host.call("host.seed", { items: seededLogins(N) });
    mkdirSync(win.dataDir, { recursive: true });
    cpSync(host.dataDir, win.dataDir, { recursive: true });
  } finally { await host.stop(); }
  await win.exec("location.reload();");
  const field = await win.field("Master password", { timeout: 20_000 });
  await field.type(PASSWORD + Keys.Enter);
  await waitUntil(() => win.exec<boolean>(`return document.querySelectorAll(".item-row").length >= ${N};`), { timeout: 120_000 });
  await new Promise((r) => setTimeout(r, 3000));
  const m = async (name: string, act: string) => console.log(name, JSON.stringify(await win.session.executeAsync(MEASURE(act))));
  await m("idle", "");
  await m("end", `document.querySelector(".item-row").focus(); window.dispatchEvent(new KeyboardEvent("keydown", { key: "End", bubbles: true }));`);
  await m("home", `window.dispatchEvent(new KeyboardEvent("keydown", { key: "Home", bubbles: true }));`);
  await m("down", `window.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", bubbles: true }));`);
  await m("scrollbottom", `document.querySelector(".items-list").scrollTop = 1e9;`);
  await m("scrolltop", `document.querySelector(".items-list").scrollTop = 0;`);
  await m("narrow", `const i = document.querySelector(".search-input"); i.value = "harbor"; i.dispatchEvent(new Event("input", { bubbles: true }));`);
  await m("narrow2", `const i = document.querySelector(".search-input"); i.value = "harbor c"; i.dispatchEvent(new Event("input", { bubbles: true }));`);
  await m("clear", `const i = document.querySelector(".search-input"); i.value = ""; i.dispatchEvent(new Event("input", { bubbles: true }));`);
  await m("idle", "");
});
