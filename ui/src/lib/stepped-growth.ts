// stepped-growth.ts — a long list put into the page in steps: the first entries at once, then
// more in tasks of their own, so the first entries reach the screen before the rest are built
// and input is answered between steps. Each list says how much a step builds and what the first
// later step waits for: the next paint (the item list, whose first screenfuls must be seen at
// once), or only a task (the audit's findings). Later steps never wait for a frame: a slow
// compositor would stretch a build that waited for one per step.

export interface GrowthPolicy {
  /** Entries built at once. */
  readonly first: number;
  /** Entries each later step adds. */
  readonly perStep: number;
  /** What the first later step waits for. */
  readonly wait: "paint" | "task";
}

/** A view that draws no frames (hidden) still runs the step after the paint, on this timer. */
export const FRAME_FALLBACK_MS = 100;

/**
 * Runs `step` in a task after the next frame: a frame callback runs before its paint, so the
 * task it posts comes after. Answers a cancel.
 */
export function afterPaint(step: () => void): () => void {
  let task: ReturnType<typeof setTimeout> | undefined;
  let frame: number | undefined;
  const fallback = setTimeout(run, FRAME_FALLBACK_MS);
  function run() {
    cancel();
    step();
  }
  function cancel() {
    clearTimeout(fallback);
    clearTimeout(task);
    if (frame !== undefined) cancelAnimationFrame(frame);
  }
  if (typeof requestAnimationFrame === "function") {
    frame = requestAnimationFrame(() => {
      frame = undefined;
      task = setTimeout(run, 0);
    });
  }
  return cancel;
}

/**
 * Calls `chunk` once the policy's first wait is over, then in a task each until it answers that
 * nothing is left. Answers a cancel.
 */
export function inSteps(wait: GrowthPolicy["wait"], chunk: () => boolean): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    if (chunk()) timer = setTimeout(step, 0);
  };
  if (wait === "task") {
    timer = setTimeout(step, 0);
    return () => clearTimeout(timer);
  }
  const cancelFirst = afterPaint(step);
  return () => {
    cancelFirst();
    clearTimeout(timer);
  };
}

/**
 * Grows a count from `start` to `total`, `policy.perStep` at a time, handing each new count to
 * `grown`. Answers a cancel; nothing is scheduled when `start` already covers `total`.
 */
export function growCount(
  policy: GrowthPolicy,
  start: number,
  total: number,
  grown: (count: number) => void,
): () => void {
  let count = start;
  if (count >= total) return () => {};
  return inSteps(policy.wait, () => {
    count = Math.min(total, count + policy.perStep);
    grown(count);
    return count < total;
  });
}
