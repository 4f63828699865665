import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import CopyButton from "./CopyButton.svelte";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const button = () => screen.getByRole("button");

describe("CopyButton", () => {
  it("counts down from the answered seconds and refuses clicks meanwhile", async () => {
    const onclick = vi.fn(async () => 10);
    render(CopyButton, { onclick, label: "Copy Username" });
    expect(button()).toHaveAccessibleName("Copy Username");
    expect(button()).toHaveTextContent("Copy");
    await fireEvent.click(button());
    await vi.advanceTimersByTimeAsync(0);
    expect(button()).toHaveTextContent("Copied · 10s");
    expect(button()).toHaveAttribute("title", "Clears in 10s");
    expect(button()).toHaveAccessibleName("Copied, clears in 10 seconds");
    await vi.advanceTimersByTimeAsync(1000);
    expect(button()).toHaveTextContent("Copied · 9s");
    await fireEvent.click(button());
    expect(onclick).toHaveBeenCalledOnce();
    await vi.advanceTimersByTimeAsync(9000);
    expect(button()).toHaveTextContent(/^Copy$/);
    expect(button()).not.toHaveClass("is-copied");
  });

  it.each([
    ["nothing", undefined],
    ["zero", 0],
    ["a negative number", -3],
    ["not a number", "20"],
  ])("stays idle when the copy answers %s", async (_name, answer) => {
    render(CopyButton, { onclick: vi.fn(async () => answer as number) });
    await fireEvent.click(button());
    await vi.advanceTimersByTimeAsync(0);
    expect(button()).toHaveTextContent(/^Copy$/);
  });

  it("stays idle when the copy fails", async () => {
    render(CopyButton, { onclick: vi.fn(() => Promise.reject(new Error("no"))) });
    await fireEvent.click(button());
    await vi.advanceTimersByTimeAsync(0);
    expect(button()).toHaveTextContent(/^Copy$/);
  });

  it("stops its timer when it goes away", async () => {
    const view = render(CopyButton, { onclick: vi.fn(async () => 5) });
    await fireEvent.click(button());
    await vi.advanceTimersByTimeAsync(0);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("starts no countdown when the copy answers after the button went away", async () => {
    let answer: (seconds: number) => void = () => {};
    const view = render(CopyButton, { onclick: () => new Promise<number>((resolve) => (answer = resolve)) });
    await fireEvent.click(button());
    view.unmount();
    answer(20);
    await vi.advanceTimersByTimeAsync(0);
    expect(vi.getTimerCount()).toBe(0);
  });
});
