import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import "../../../test-support/dialog-polyfill";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen, within } from "@testing-library/svelte";
import ShortcutsSheet from "./ShortcutsSheet.svelte";
import { SHORTCUT_ROWS } from "../../../test-support/shortcut-rows";

const ROWS = SHORTCUT_ROWS;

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
