import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import ItemRow from "./ItemRow.svelte";
import Monogram from "./Monogram.svelte";
import type { ItemSummary } from "../../api/types";

const login: ItemSummary = { id: "i1", kind: "password", title: "Bank", subtitle: "alice", updated: 0 };

describe("ItemRow", () => {
  it.each([
    [true, "0", "true", 1],
    [false, "-1", "false", 0],
  ])("selected %s: tabindex %s, aria-selected %s, %i leading bar", (selected, tabindex, ariaSelected, bars) => {
    const { container } = render(ItemRow, { item: login, selected, onselect: vi.fn() });
    const row = screen.getByRole("option");
    expect(row).toHaveAttribute("tabindex", tabindex);
    expect(row).toHaveAttribute("aria-selected", ariaSelected);
    expect(container.querySelectorAll(".leading-bar")).toHaveLength(bars);
  });

  it("shows no subtitle line for an empty subtitle", () => {
    const { container } = render(ItemRow, { item: { ...login, subtitle: "" }, selected: false, onselect: vi.fn() });
    expect(container.querySelector(".item-subtitle")).toBeNull();
    expect(container.querySelector(".item-kind-glyph")).toHaveAttribute("title", "password");
  });

  it.each([["click"], ["Enter"], [" "]])("%j selects the row", async (how) => {
    const onselect = vi.fn();
    render(ItemRow, { item: login, selected: false, onselect });
    const row = screen.getByRole("option");
    if (how === "click") {
      await fireEvent.click(row);
    } else {
      // The default is cancelled (Space would scroll the list) but the key is not stopped.
      const event = new KeyboardEvent("keydown", { key: how, bubbles: true, cancelable: true });
      const heard = vi.fn();
      window.addEventListener("keydown", heard);
      row.dispatchEvent(event);
      window.removeEventListener("keydown", heard);
      expect(event.defaultPrevented).toBe(true);
      expect(heard).toHaveBeenCalledOnce();
    }
    expect(onselect).toHaveBeenCalledExactlyOnceWith("i1");
  });

  it("shows hostile text literally", () => {
    const title = '<img src=x onerror="alert(1)">';
    const { container } = render(ItemRow, { item: { ...login, title, subtitle: "&amp;<b>" }, selected: false, onselect: vi.fn() });
    expect(container.querySelector(".item-title")?.textContent).toBe(title);
    expect(container.querySelector(".item-subtitle")?.textContent).toBe("&amp;<b>");
    expect(container.querySelector("img, b")).toBeNull();
  });
});

describe("Monogram", () => {
  it.each([
    [20, "width: 20px; height: 20px; font-size: 10px;"],
    [32, "width: 32px; height: 32px; font-size: 12px;"],
  ])("size %i", (size, style) => {
    const { container } = render(Monogram, { title: "ßeta straße", kind: "secret", size });
    const badge = container.querySelector(".monogram") as HTMLElement;
    expect(badge.getAttribute("style")).toBe(style);
    expect(badge).toHaveTextContent("SSS");
    expect(badge).toHaveClass("kind-secret");
    expect(badge).toHaveAttribute("aria-hidden", "true");
  });
});
