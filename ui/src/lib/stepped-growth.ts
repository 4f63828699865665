// stepped-growth.ts — a long list put into the page in steps: the first entries at once, then
// more in tasks of their own, so the first entries reach the screen before the rest are built
// and input is answered between steps.
// - Counted steps (`growCount`): each step adds a fixed number of entries, in plain tasks (the
//   audit's findings).
// - Timed steps (`inTimedSteps`): one step per frame, each sized from what the steps before it
//   cost, their share of the frame's rendering included, so that no step outlasts a frame
//   budget in whatever engine runs it (the item list, whose rows cost far more to lay out in
//   one engine than in another), and never so small that the build outlasts its turns.

export interface GrowthPolicy {
  /** Entries built at once. */
  readonly first: number;
  /** Entries each later step adds. */
  readonly perStep: number;
}

/** A view that draws no frames (hidden) still runs the step after the paint, on this timer. */
export const FRAME_FALLBACK_MS = 100;

/**
 * Runs `step` in a task after the next frame: a frame callback runs before its paint, so the
 * task it posts comes after. `step` learns whether a frame came (false: the fallback timer ran
 * it). Answers a cancel.
 */
export function afterPaint(step: (framed: boolean) => void): () => void {
  let task: ReturnType<typeof setTimeout> | undefined;
  let frame: number | undefined;
  const fallback = setTimeout(() => run(false), FRAME_FALLBACK_MS);
  function run(framed: boolean) {
    cancel();
    step(framed);
  }
  function cancel() {
    clearTimeout(fallback);
    clearTimeout(task);
    if (frame !== undefined) cancelAnimationFrame(frame);
  }
  if (typeof requestAnimationFrame === "function") {
    frame = requestAnimationFrame(() => {
      frame = undefined;
      task = setTimeout(() => run(true), 0);
    });
  }
  return cancel;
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
  let timer: ReturnType<typeof setTimeout> | undefined;
  const step = () => {
    count = Math.min(total, count + policy.perStep);
    grown(count);
    if (count < total) timer = setTimeout(step, 0);
  };
  timer = setTimeout(step, 0);
  return () => clearTimeout(timer);
}

/** How timed steps are sized. */
export interface StepBudget {
  /** What one step may cost, its share of the next frame's rendering included. */
  readonly budgetMs: number;
  /** The first step's size, before anything was measured. */
  readonly start: number;
  /** Bounds of a step's size: the most bounds a guess. */
  readonly min: number;
  readonly max: number;
  /**
   * The most steps a build should take: no step does less than this share of the whole. On a
   * loaded machine a frame costs about the same whatever a step does, and a fit of such turns
   * can read any size as too dear, down to a row a frame for minutes.
   */
  readonly turns: number;
}

/** What one step did and what it cost. */
export interface StepCost {
  readonly count: number;
  readonly ms: number;
}

// A step's cost is a part that grows with its size (each entry built) and a part that does not
// (the engine lays out the whole list again, the list is reconciled): fitted as a line over the
// last steps, whose sizes differ while they grow.
const FIT_STEPS = 8;

/**
 * The next step's size from what the last steps cost: as many entries as fit the budget beside
 * the fixed part, or, where that part takes more than half the budget, as many as it costs
 * (so tiny steps do not spend a build on fixed costs). Never more than twice the last size: a
 * cheap step that did little says little of a big one.
 */
export function nextStepSize(budget: StepBudget, lastSize: number, costs: readonly StepCost[]): number {
  const recent = costs.slice(-FIT_STEPS).filter((cost) => cost.count > 0);
  const line = fitCost(recent);
  if (line === null) return lastSize;
  const { perEntry, fixed, sloped } = line;
  const varied = recent.some((cost) => cost.count !== recent[0].count);
  const ceiling = Math.min(budget.max, 2 * lastSize);
  if (!(perEntry > 0)) return Math.max(budget.min, ceiling);
  // Every step over the budget, and a smaller one no cheaper (or none can be smaller): the cost
  // is the frame's own (a slow engine, a loaded machine), not the entries'. Shrinking would only
  // stretch the build over ever more such frames, down to one entry each: grow instead.
  const overran = recent.every((cost) => cost.ms > budget.budgetMs);
  if (overran && !sloped && (varied || lastSize <= budget.min)) return Math.max(budget.min, ceiling);
  const room = budget.budgetMs - fixed;
  // (The fit carries rounding error: a whole count must not fall to the one below.)
  const fit = Math.floor((room >= budget.budgetMs / 2 ? room : fixed) / perEntry + 1e-6);
  return Math.max(budget.min, Math.min(ceiling, fit));
}

/**
 * The line through what the steps cost: per entry and fixed (`sloped` when their sizes differ
 * and the bigger cost more; else the mean cost per entry, fixed part and all). Null with none.
 */
export function fitCost(costs: readonly StepCost[]): { perEntry: number; fixed: number; sloped: boolean } | null {
  const counted = costs.filter((cost) => cost.count > 0);
  if (counted.length === 0) return null;
  const meanCount = counted.reduce((sum, cost) => sum + cost.count, 0) / counted.length;
  const meanMs = counted.reduce((sum, cost) => sum + cost.ms, 0) / counted.length;
  let spread = 0;
  let covariance = 0;
  for (const cost of counted) {
    spread += (cost.count - meanCount) ** 2;
    covariance += (cost.count - meanCount) * (cost.ms - meanMs);
  }
  if (spread > 0 && covariance > 0) {
    const perEntry = covariance / spread;
    return { perEntry, fixed: Math.max(0, meanMs - perEntry * meanCount), sloped: true };
  }
  return { perEntry: meanMs / meanCount, fixed: 0, sloped: false };
}

/** What one step of `inTimedSteps` did. */
export interface StepDone {
  readonly done: number;
  readonly more: boolean;
  /** The entries the whole build covers, done or not: its steps' least size is a share of it. */
  readonly whole: number;
}

/**
 * Runs `work` after the next paint and then once per frame, each time with the number of
 * entries it may do, until it answers that nothing is left. `work` answers how many it did,
 * whether more is left and how big the build is; the time from its start to the task after
 * the next frame's paint sizes the next step. Answers a cancel.
 */
export function inTimedSteps(
  budget: StepBudget,
  work: (count: number) => StepDone,
  now: () => number = () => performance.now(),
): () => void {
  let size = budget.start;
  let whole = 0;
  const costs: StepCost[] = [];
  let last: (StepCost & { began: number }) | null = null;
  let cancel = () => {};
  let cancelled = false;
  const run = (framed: boolean) => {
    if (cancelled) return;
    if (last !== null) {
      // The whole turn from the last step's start to now: its own work, what the engine did for
      // it before the next frame (WebKit styles, lays out and paints rows shown again outside
      // the frame callback's turn) and that frame's rendering. On the fallback timer (a view
      // that draws no frames) the turn is the timer's: the step's own work alone.
      costs.push({ count: last.count, ms: framed ? now() - last.began : last.ms });
      if (costs.length > FIT_STEPS) costs.shift();
      size = Math.max(nextStepSize(budget, size, costs), Math.min(budget.max, Math.ceil(whole / budget.turns)));
    }
    const began = now();
    const step = work(size);
    whole = step.whole;
    last = { count: step.done, ms: now() - began, began };
    if (step.more) cancel = afterPaint(run);
  };
  cancel = afterPaint(run);
  return () => {
    cancelled = true;
    cancel();
  };
}
