import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import "../../../test-support/dialog-polyfill";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import { createRawSnippet } from "svelte";
import NativeDialog from "./NativeDialog.svelte";
import { layers } from "../../dialogs/layers.svelte";
import { isShownModal } from "../../../test-support/dialog-polyfill";

// Shown, and modal by the dialog's own means rather than the platform's (which restyles the page).
const isShownAsOurModal = (dialog: HTMLDialogElement) =>
  dialog.open && !isShownModal(dialog) && dialog.getAttribute("aria-modal") === "true";

const body = createRawSnippet(() => ({ render: () => `<input aria-label="Label" />` }));

function mountDialog(open: boolean) {
  const onclose = vi.fn();
  const view = render(NativeDialog, { open, onclose, title: "Delete Item", width: 400, children: body });
  const dialog = document.body.querySelector("dialog") as HTMLDialogElement;
  const setOpen = (next: boolean) => view.rerender({ open: next, onclose, title: "Delete Item", width: 400, children: body });
  return { dialog, onclose, setOpen };
}

describe("NativeDialog", () => {
  it("shows as a modal of its own with its title and width, registered as an open layer until the parent closes it", () => {
    const { dialog, setOpen } = mountDialog(true);
    expect(isShownAsOurModal(dialog)).toBe(true);
    expect(dialog).toHaveStyle({ maxWidth: "400px" });
    expect(screen.getByRole("heading", { level: 2, name: "Delete Item" })).toHaveClass("dialog-title", "list-title");
    expect(layers.any).toBe(true);
    setOpen(false);
    expect(dialog.open).toBe(false);
    expect(layers.any).toBe(false);
  });

  it("asks once on Esc, takes the key, and stays open until the parent clears its flag", () => {
    const { dialog, onclose, setOpen } = mountDialog(true);
    const input = screen.getByLabelText("Label");
    const esc = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    input.dispatchEvent(esc);
    expect(onclose).toHaveBeenCalledTimes(1);
    expect(esc.defaultPrevented).toBe(true);
    expect(dialog.open).toBe(true);
    // A platform close request (cancel) only asks as well.
    const cancel = new Event("cancel", { cancelable: true });
    dialog.dispatchEvent(cancel);
    expect(cancel.defaultPrevented).toBe(true);
    expect(onclose).toHaveBeenCalledTimes(2);
    expect(dialog.open).toBe(true);
    setOpen(false);
    expect(dialog.open).toBe(false);
  });

  it("takes an Esc that reaches the page body while it is shown, before the window's own keys", () => {
    const { onclose, setOpen } = mountDialog(true);
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    const esc = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    document.body.dispatchEvent(esc);
    expect(onclose).toHaveBeenCalledTimes(1);
    expect(esc.defaultPrevented).toBe(true);
    expect(windowKeys).toHaveBeenCalledWith(expect.objectContaining({ defaultPrevented: true }));
    setOpen(false);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    expect(onclose).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", windowKeys);
  });

  it("does nothing on a backdrop click, on other keys, or when opened again while shown", async () => {
    const { dialog, onclose, setOpen } = mountDialog(true);
    const showModal = vi.spyOn(dialog, "showModal");
    await fireEvent.click(dialog);
    await fireEvent.keyDown(dialog, { key: "Enter" });
    setOpen(true);
    expect(onclose).not.toHaveBeenCalled();
    expect(showModal).not.toHaveBeenCalled();
    expect(dialog.open).toBe(true);
  });

  it("tells the parent when the platform closes it, but not for a close that came before a reopening", async () => {
    const { dialog, onclose, setOpen } = mountDialog(true);
    setOpen(false);
    setOpen(true);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(onclose).not.toHaveBeenCalled();
    expect(isShownAsOurModal(dialog)).toBe(true);
    dialog.close();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(onclose).toHaveBeenCalledTimes(1);
  });

  it("keeps its body while closed, so a reopened dialog shows what was typed unless the parent reset it", () => {
    const { dialog, setOpen } = mountDialog(false);
    expect(dialog.open).toBe(false);
    (screen.getByLabelText("Label", { selector: "input" }) as HTMLInputElement).value = "kept";
    setOpen(true);
    expect(isShownAsOurModal(dialog)).toBe(true);
    expect((screen.getByLabelText("Label") as HTMLInputElement).value).toBe("kept");
  });
});
