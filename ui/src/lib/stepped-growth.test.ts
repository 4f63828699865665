import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FRAME_FALLBACK_MS, growCount, type GrowthPolicy } from "./stepped-growth";

const AFTER_PAINT: GrowthPolicy = { first: 10, perStep: 25, wait: "paint" };
const IN_TASKS: GrowthPolicy = { first: 10, perStep: 25, wait: "task" };

describe("growCount", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    ["after a paint", AFTER_PAINT],
    ["in plain tasks", IN_TASKS],
  ])("grows %s by the step to exactly the total, one step per task", (_name, policy) => {
    const counts: number[] = [];
    growCount(policy, 10, 70, (count) => counts.push(count));
    expect(counts).toEqual([]);
    vi.runAllTimers();
    expect(counts).toEqual([35, 60, 70]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("waits for a frame and then a task of its own before the first step; later steps take no frame", () => {
    const counts: number[] = [];
    growCount(AFTER_PAINT, 10, 70, (count) => counts.push(count));
    vi.advanceTimersByTime(0);
    expect(counts).toEqual([]);
    vi.advanceTimersToNextFrame();
    // The frame callback only posted the task: the step comes after that frame's paint.
    expect(counts).toEqual([]);
    vi.advanceTimersToNextTimer();
    expect(counts).toEqual([35]);
    vi.advanceTimersToNextTimer();
    vi.advanceTimersToNextTimer();
    expect(counts).toEqual([35, 60, 70]);
  });

  it("runs the first step on its timer when no frame comes, and only once", () => {
    const frames = vi.spyOn(globalThis, "requestAnimationFrame").mockImplementation(() => 7);
    try {
      const counts: number[] = [];
      growCount(AFTER_PAINT, 10, 70, (count) => counts.push(count));
      vi.advanceTimersByTime(FRAME_FALLBACK_MS - 1);
      expect(counts).toEqual([]);
      vi.advanceTimersByTime(1);
      expect(counts).toEqual([35]);
      vi.runAllTimers();
      expect(counts).toEqual([35, 60, 70]);
    } finally {
      frames.mockRestore();
    }
  });

  it("a plain task's first step takes no frame", () => {
    const counts: number[] = [];
    growCount(IN_TASKS, 10, 70, (count) => counts.push(count));
    vi.advanceTimersByTime(0);
    expect(counts).toEqual([35]);
  });

  it.each([
    ["before the first step", AFTER_PAINT, 0],
    ["between steps", AFTER_PAINT, 1],
    ["before the first plain task", IN_TASKS, 0],
    ["between plain tasks", IN_TASKS, 1],
  ])("a cancel %s ends the growth", (_name, policy, stepsFirst) => {
    const counts: number[] = [];
    const cancel = growCount(policy, 10, 70, (count) => counts.push(count));
    while (counts.length < stepsFirst) vi.advanceTimersToNextTimer();
    cancel();
    vi.runAllTimers();
    expect(counts).toHaveLength(stepsFirst);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("schedules nothing when the start already covers the total", () => {
    const grown = vi.fn();
    growCount(AFTER_PAINT, 10, 10, grown);
    growCount(IN_TASKS, 12, 10, grown);
    expect(vi.getTimerCount()).toBe(0);
    vi.runAllTimers();
    expect(grown).not.toHaveBeenCalled();
  });
});
