import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import EmptyState from "./EmptyState.svelte";

function show(variant: "empty-vault" | "no-results", searchQuery?: string) {
  const props = { variant, searchQuery, onnew: vi.fn(), onclearsearch: vi.fn(), onopenshortcuts: vi.fn() };
  const view = render(EmptyState, props);
  return { ...props, view };
}

describe("EmptyState", () => {
  it("teaches the kinds and shortcuts in an empty vault", async () => {
    const { onnew, onclearsearch, onopenshortcuts, view } = show("empty-vault");
    expect(screen.getByRole("heading", { level: 3 })).toHaveTextContent("Your vault is empty");
    expect(view.container.querySelectorAll(".kind-name")).toHaveLength(3);
    expect([...view.container.querySelectorAll(".shortcut-pill")].map((pill) => pill.textContent?.trim())).toEqual([
      "Ctrl+N New item",
      "Ctrl+K Search",
      "Ctrl+L Lock",
    ]);
    await fireEvent.click(screen.getByRole("button", { name: "Add your first item" }));
    await fireEvent.click(screen.getByRole("button", { name: /All shortcuts/ }));
    expect([onnew, onopenshortcuts, onclearsearch].map((f) => f.mock.calls.length)).toEqual([1, 1, 0]);
  });

  it.each([
    ['<img src=x onerror="alert(1)">', 'No results for "<img src=x onerror="alert(1)">"'],
    ["  ", 'No results for "  "'],
    [undefined, 'No results for ""'],
  ])("quotes the search %j as plain text", async (query, headline) => {
    const { onnew, onclearsearch, view } = show("no-results", query);
    expect(screen.getByRole("heading", { level: 3 }).textContent).toBe(headline);
    expect(view.container.querySelector("img")).toBeNull();
    expect(view.container.querySelector(".teaching-card")).toBeNull();
    await fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect([onclearsearch, onnew].map((f) => f.mock.calls.length)).toEqual([1, 0]);
  });
});
