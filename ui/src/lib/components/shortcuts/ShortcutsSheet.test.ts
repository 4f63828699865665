import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import "../../../test-support/dialog-polyfill";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, within } from "@testing-library/svelte";
import ShortcutsSheet from "./ShortcutsSheet.svelte";

// The sheet's rows as the user reads them, written out here rather than taken from the list
// the sheet draws from, so a changed or reordered row shows.
const ROWS: [desc: string, key: string][] = [
  ["Focus live search bar", "Ctrl/Cmd + K"],
  ["Create a new item", "Ctrl/Cmd + N"],
  ["Immediately lock vault", "Ctrl/Cmd + L"],
  ["Open Settings", "Ctrl/Cmd + ,"],
  ["Open this shortcut sheet", "Ctrl/Cmd + /"],
  ["Move selection through item list", "↑ / ↓"],
  ["View or edit selected item", "Enter / E"],
  ["Save while editing item", "Ctrl/Cmd + S"],
  ["Delete selected item", "Delete"],
  ["Cancel edit, close dialog, or clear search", "Esc"],
];

describe("ShortcutsSheet", () => {
  it("shows the ten rows in order, each a description and its key, and closes with Close", async () => {
    const onclose = vi.fn();
    render(ShortcutsSheet, { open: true, onclose });
    const sheet = screen.getByRole("dialog", { name: "Keyboard Shortcuts" });
    const rows = [...sheet.querySelectorAll(".shortcut-row")].map((row) => [
      row.querySelector(".sc-desc")?.textContent,
      row.querySelector("kbd.sc-key")?.textContent,
    ]);
    expect(rows).toEqual(ROWS);
    await fireEvent.click(within(sheet).getByRole("button", { name: "Close" }));
    expect(onclose).toHaveBeenCalledOnce();
  });
});
