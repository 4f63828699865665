import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { describe, expect, it, vi } from "vitest";
import { tick } from "svelte";
import { render } from "@testing-library/svelte";
import ItemList from "../components/browser/ItemList.svelte";
import { createItemRow, setRowSelected, showSummary } from "./item-row";
import Monogram from "../components/browser/Monogram.svelte";
import type { ItemSummary } from "../api/types";

const login: ItemSummary = { id: "i1", kind: "password", title: "Bank", subtitle: "alice", updated: 0 };

describe("item row", () => {
  // Made selected, or made the other way and then marked: the same row either way.
  it.each([
    [true, false, "0", "true", 1],
    [false, false, "-1", "false", 0],
    [true, true, "0", "true", 1],
    [false, true, "-1", "false", 0],
  ])("selected %s (marked later: %s): tabindex %s, aria-selected %s, %i leading bar", (selected, later, tabindex, ariaSelected, bars) => {
    const row = createItemRow(login, later ? !selected : selected);
    if (later) setRowSelected(row, selected);
    expect(row).toHaveAttribute("role", "option");
    expect(row).toHaveAttribute("tabindex", tabindex);
    expect(row).toHaveAttribute("aria-selected", ariaSelected);
    expect(row).toHaveClass("item-row");
    expect(row.classList.contains("is-selected")).toBe(selected);
    expect(row.querySelectorAll(".leading-bar")).toHaveLength(bars);
    if (bars === 1) expect(row.firstElementChild).toHaveAttribute("aria-hidden", "true");
    expect(row).toHaveAttribute("aria-label", "Bank, alice");
    expect(row.querySelector(".monogram")).toHaveTextContent("BA");
  });

  it("shows a changed summary in the same element, the selection's bar kept", () => {
    const row = createItemRow(login, true);
    showSummary(row, { ...login, kind: "secret", title: "Card", subtitle: "" });
    expect(row.querySelectorAll(".leading-bar")).toHaveLength(1);
    expect(row.firstElementChild).toHaveClass("leading-bar");
    expect(row).toHaveAttribute("aria-label", "Card");
    expect(row.querySelector(".monogram")).toHaveTextContent("CA");
    expect(row.querySelector(".monogram")).toHaveClass("kind-secret");
    expect(row.querySelector(".item-title")).toHaveTextContent("Card");
    expect(row.querySelector(".item-subtitle")).toBeNull();
    expect(row.querySelector(".item-kind-glyph")).toHaveAttribute("title", "secret");
  });

  it("shows no subtitle line for an empty subtitle", () => {
    const row = createItemRow({ ...login, subtitle: "" }, false);
    expect(row.querySelector(".item-subtitle")).toBeNull();
    expect(row.querySelector(".item-kind-glyph")).toHaveAttribute("title", "password");
    expect(row).toHaveAttribute("aria-label", "Bank");
  });

  it.each([["click"], ["Enter"], [" "]])("%j on a row of the list selects it", async (how) => {
    const onselect = vi.fn();
    render(ItemList, { items: [login], shown: [login], selectedId: null, emptyText: "", onselect });
    await tick();
    const row = document.querySelector(".item-row") as HTMLElement;
    if (how === "click") {
      // On the row's title, as a user clicks it.
      (row.querySelector(".item-title") as HTMLElement).click();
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
    const row = createItemRow({ ...login, title, subtitle: "&amp;<b>" }, false);
    expect(row.querySelector(".item-title")?.textContent).toBe(title);
    expect(row.querySelector(".item-subtitle")?.textContent).toBe("&amp;<b>");
    expect(row.querySelector("img, b")).toBeNull();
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
