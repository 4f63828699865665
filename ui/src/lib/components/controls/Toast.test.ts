import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/svelte";
import { flushSync } from "svelte";
import Toast from "./Toast.svelte";
import type { ToastMessage } from "./control-types";

// The parent's side of the contract: it clears the message on ondismiss.
function mountToast() {
  const dismissed = vi.fn(() => show(null));
  const view = render(Toast, { toast: null, ondismiss: dismissed });
  function show(toast: ToastMessage | null) {
    view.rerender({ toast, ondismiss: dismissed });
  }
  return { show, dismissed };
}

const success = (text: string): ToastMessage => ({ type: "success", text });
const error = (text: string): ToastMessage => ({ type: "error", text });
const shown = () => screen.queryByRole("status")?.textContent?.trim() ?? null;

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("Toast", () => {
  // Each step: at the given time (ms) raise a message, or check what shows.
  it.each([
    ["a success is gone at 3000 ms", [[0, success("Saved.")], [2999, "Saved."], [3000, null]]],
    [
      "a second success at 2 s lasts a further 3000 ms",
      [[0, success("One.")], [2000, success("Two.")], [4999, "Two."], [5000, null]],
    ],
    ["an error stays", [[0, error("Broken.")], [60000, "Broken."]]],
    [
      "an error that replaces a success is not dismissed after 3 s",
      [[0, success("Saved.")], [1000, error("Broken.")], [10000, "Broken."]],
    ],
  ] as [string, [number, ToastMessage | string | null][]][])("%s", async (_name, steps) => {
    const { show } = mountToast();
    let now = 0;
    for (const [at, what] of steps) {
      await vi.advanceTimersByTimeAsync(at - now);
      now = at;
      flushSync();
      if (what !== null && typeof what === "object") show(what);
      else expect(shown()).toBe(what);
    }
  });

  it("shows the glyph, the text and a close button that asks to dismiss", () => {
    const { show, dismissed } = mountToast();
    show(error("Vault locked due to inactivity."));
    const status = screen.getByRole("status");
    expect(status).toHaveClass("toast", "toast-error");
    // The root's status region announces it; a second live region would say it twice.
    expect(status).toHaveAttribute("aria-live", "off");
    expect(status.querySelector(".toast-icon svg")).not.toBeNull();
    screen.getByRole("button", { name: "Dismiss message" }).click();
    expect(dismissed).toHaveBeenCalledTimes(1);
    flushSync();
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("keeps the wrapper when one message replaces another, so the entrance does not replay", () => {
    const { show } = mountToast();
    show(success("One."));
    const wrapper = document.querySelector(".toast-wrapper");
    show(error("Two."));
    expect(document.querySelector(".toast-wrapper")).toBe(wrapper);
    expect(shown()).toBe("Two.");
  });
});
