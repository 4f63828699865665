import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  fitCost,
  FRAME_FALLBACK_MS,
  growCount,
  inTimedSteps,
  nextStepSize,
  type GrowthPolicy,
  type StepBudget,
  type StepCost,
} from "./stepped-growth";

const IN_TASKS: GrowthPolicy = { first: 10, perStep: 25 };

describe("growCount", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("grows by the step to exactly the total, one step per task", () => {
    const counts: number[] = [];
    growCount(IN_TASKS, 10, 70, (count) => counts.push(count));
    expect(counts).toEqual([]);
    vi.runAllTimers();
    expect(counts).toEqual([35, 60, 70]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a plain task's first step takes no frame", () => {
    const counts: number[] = [];
    growCount(IN_TASKS, 10, 70, (count) => counts.push(count));
    vi.advanceTimersByTime(0);
    expect(counts).toEqual([35]);
  });

  it.each([
    ["before the first plain task", 0],
    ["between plain tasks", 1],
  ])("a cancel %s ends the growth", (_name, stepsFirst) => {
    const counts: number[] = [];
    const cancel = growCount(IN_TASKS, 10, 70, (count) => counts.push(count));
    while (counts.length < stepsFirst) vi.advanceTimersToNextTimer();
    cancel();
    vi.runAllTimers();
    expect(counts).toHaveLength(stepsFirst);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("schedules nothing when the start already covers the total", () => {
    const grown = vi.fn();
    growCount(IN_TASKS, 10, 10, grown);
    growCount(IN_TASKS, 12, 10, grown);
    expect(vi.getTimerCount()).toBe(0);
    vi.runAllTimers();
    expect(grown).not.toHaveBeenCalled();
  });
});

describe("fitCost", () => {
  it.each([
    { name: "nothing measured", costs: [], line: null },
    { name: "steps that did nothing", costs: [{ count: 0, ms: 9 }], line: null },
    // 7 ms whatever the step does, and 4 us a row on top.
    { name: "sizes that differ", costs: [{ count: 100, ms: 7.4 }, { count: 1000, ms: 11 }, { count: 0, ms: 3 }, { count: 500, ms: 9 }], line: { perEntry: 0.004, fixed: 7, sloped: true } },
    // Alike sizes say nothing of the fixed part: all of the cost goes to the rows, an upper bound.
    { name: "one size", costs: [{ count: 200, ms: 10 }, { count: 200, ms: 12 }], line: { perEntry: 0.055, fixed: 0, sloped: false } },
    { name: "bigger steps no dearer", costs: [{ count: 100, ms: 12 }, { count: 400, ms: 8 }], line: { perEntry: 0.04, fixed: 0, sloped: false } },
  ])("$name", ({ costs, line }) => {
    const fit = fitCost(costs);
    if (line === null) return expect(fit).toBeNull();
    expect(fit?.sloped).toBe(line.sloped);
    expect(fit?.perEntry).toBeCloseTo(line.perEntry, 6);
    expect(fit?.fixed).toBeCloseTo(line.fixed, 6);
  });
});

describe("nextStepSize", () => {
  const BUDGET: StepBudget = { budgetMs: 40, start: 100, min: 10, max: 2000, turns: 1000 };
  // Steps of 100, 200 and 400 entries at `fixed` ms plus `perEntry` ms an entry.
  const line = (fixed: number, perEntry: number): StepCost[] =>
    [100, 200, 400].map((count) => ({ count, ms: fixed + perEntry * count }));

  it.each<[string, number, StepCost[], number]>([
    ["nothing measured yet keeps the size", 100, [], 100],
    ["a cost in proportion fills the budget", 400, [{ count: 100, ms: 20 }], 200],
    ["a dearer step shrinks the next", 400, [{ count: 400, ms: 160 }], 100],
    ["a free step grows, at most twice", 300, [{ count: 300, ms: 0 }], 600],
    ["a cheap step grows, at most twice", 100, [{ count: 100, ms: 1 }], 200],
    ["growth stops at the most", 1500, [{ count: 1500, ms: 1 }], 2000],
    ["shrinking stops at the least", 50, [{ count: 50, ms: 4000 }], 10],
    ["a fixed part is left out of the room per entry", 800, line(10, 0.1), 300],
    ["a fixed part over half the budget: as many entries as it costs", 800, line(30, 0.1), 300],
    ["a fixed part over the whole budget still builds", 800, line(100, 0.5), 200],
    ["costs that fall as steps grow are taken in proportion", 800, [{ count: 100, ms: 40 }, { count: 200, ms: 20 }], 200],
    ["steps over the budget whatever their size: the frame costs, not they, so they grow", 40, [{ count: 30, ms: 65 }, { count: 20, ms: 70 }, { count: 40, ms: 60 }], 80],
    ["the least step over the budget can only be the frame's: the next grows", 10, [{ count: 10, ms: 60 }, { count: 10, ms: 62 }], 20],
    ["steps over the budget in proportion to their size still shrink", 400, line(0, 1), 40],
  ])("%s", (_name, lastSize, costs, expected) => {
    expect(nextStepSize(BUDGET, lastSize, costs)).toBe(expected);
  });
});

describe("inTimedSteps", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const BUDGET: StepBudget = { budgetMs: 40, start: 50, min: 10, max: 2000, turns: 1000 };

  /** A clock the test moves: each entry costs `perEntry` ms of work; `advance` adds the engine's. */
  function engine(total: number, perEntry: number) {
    let clock = 0;
    let left = total;
    const sizes: number[] = [];
    const work = (count: number) => {
      const done = Math.min(count, left);
      sizes.push(count);
      left -= done;
      clock += done * perEntry;
      return { done, more: left > 0, whole: total };
    };
    return { work, now: () => clock, sizes, advance: (ms: number) => (clock += ms) };
  }

  it("runs one step per frame, each after the frame's paint, sized by the measured cost", () => {
    const run = engine(1000, 0.4);
    inTimedSteps(BUDGET, run.work, run.now);
    vi.advanceTimersByTime(0);
    expect(run.sizes).toEqual([]);
    for (let frame = 0; frame < 8 && vi.getTimerCount() > 0; frame++) {
      vi.advanceTimersToNextFrame();
      expect(run.sizes).toHaveLength(frame);
      vi.advanceTimersToNextTimer();
      expect(run.sizes).toHaveLength(frame + 1);
    }
    // 0.4 ms an entry in a 40 ms budget: 100 a step once measured.
    expect(run.sizes.slice(0, 3)).toEqual([50, 100, 100]);
  });

  // 30 ms of the engine's work for the last step, after the frame's callback (its rendering)
  // or before it (WebKit styling rows shown again outside the callback's turn): either way the
  // step's cost.
  const ENGINE_WORK: { name: string; beforeCallback: boolean }[] = [
    { name: "the frame's rendering after its callback", beforeCallback: false },
    { name: "the engine's work before the next frame's callback", beforeCallback: true },
  ];
  for (const c of ENGINE_WORK) {
    it(`counts ${c.name} as the step's cost`, () => {
      const run = engine(2000, 0.1);
      const frames = vi.spyOn(globalThis, "requestAnimationFrame").mockImplementation((callback) => {
        return setTimeout(() => {
          if (c.beforeCallback) run.advance(30);
          callback(0);
          if (!c.beforeCallback) run.advance(30);
        }, 16) as unknown as number;
      });
      try {
        inTimedSteps(BUDGET, run.work, run.now);
        vi.runAllTimers();
      } finally {
        frames.mockRestore();
      }
      // 50 entries cost 5 ms of work and 30 of the engine's: 35 ms, so the next fits 57.
      expect(run.sizes[1]).toBe(57);
    });
  }

  // A loaded machine's turns, as a 10,000-row build read them in Chromium: the frame's cost
  // whatever the step did, and now and then a frame at once. Their fit read every size as too
  // dear, down to a row a frame.
  it("a build whose turns cost the same whatever their size still ends within its turns", () => {
    const loaded = [66, 75, 63, 88, 4, 60, 65, 58, 173, 147, 4, 159];
    const run = engine(10_000, 0.05);
    let turn = 0;
    const frames = vi.spyOn(globalThis, "requestAnimationFrame").mockImplementation((callback) => {
      return setTimeout(() => {
        run.advance(loaded[turn++ % loaded.length]);
        callback(0);
      }, 16) as unknown as number;
    });
    try {
      inTimedSteps({ budgetMs: 50, start: 100, min: 1, max: 2000, turns: 200 }, run.work, run.now);
      vi.runAllTimers();
    } finally {
      frames.mockRestore();
    }
    expect(run.sizes.length).toBeLessThanOrEqual(200);
    expect(Math.min(...run.sizes.slice(1))).toBeGreaterThanOrEqual(50);
  });

  it("runs the first step on its timer when no frame comes, and only once", () => {
    const frames = vi.spyOn(globalThis, "requestAnimationFrame").mockImplementation(() => 7);
    try {
      const run = engine(1000, 0.4);
      inTimedSteps(BUDGET, run.work, run.now);
      vi.advanceTimersByTime(FRAME_FALLBACK_MS - 1);
      expect(run.sizes).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(run.sizes).toEqual([50]);
      vi.advanceTimersByTime(FRAME_FALLBACK_MS - 1);
      expect(run.sizes).toEqual([50]);
    } finally {
      frames.mockRestore();
    }
  });

  it("a cancel between steps ends them", () => {
    const run = engine(1000, 0.4);
    const cancel = inTimedSteps(BUDGET, run.work, run.now);
    vi.advanceTimersToNextFrame();
    vi.advanceTimersToNextTimer();
    expect(run.sizes).toHaveLength(1);
    cancel();
    vi.runAllTimers();
    expect(run.sizes).toHaveLength(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});
