// frame-gaps.ts — the window benches' watch on the page's frames: every gap between two
// animation frames over 34 ms, and the wait until the page has settled.
import { waitUntil, type WindowApp } from "../window/driver";

/** In the page: records every gap over 34 ms in `window.__gaps.list`, from now on (a watch
 * started again replaces the last). */
export const WATCH_FRAMES = `
  const w = window; if (w.__gaps) w.__gaps.stop = true; const g = (w.__gaps = { last: performance.now(), list: [] });
  const loop = () => { if (g.stop) return; const n = performance.now(); if (n - g.last > 34) g.list.push([g.last, n]); g.last = n; requestAnimationFrame(loop); };
  requestAnimationFrame(loop);`;

// In the page: true once no frame gap over 50 ms has ended in the last `quiet` ms and the
// last frame is recent.
const SETTLED = `const quiet = arguments[0]; const g = window.__gaps; const n = performance.now();
  const long = g.list.filter(([a, z]) => z - a > 50);
  return n - g.last < 100 && n - (long.length ? long[long.length - 1][1] : 0) > quiet;`;

/** Waits until the watched page has settled: no long frame gap for `quiet` ms. */
export async function settled(win: WindowApp, quiet = 1500, timeout = 600_000): Promise<void> {
  await waitUntil(() => win.exec<boolean>(SETTLED, quiet), { timeout, message: "the page settled" });
}
