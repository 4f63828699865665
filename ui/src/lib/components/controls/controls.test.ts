// Button, SegmentedControl and PasswordInput: what the user sees and what reaches the parent.
import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import { createRawSnippet } from "svelte";
import Button from "./Button.svelte";
import PasswordInput from "./PasswordInput.svelte";
import SegmentedControl from "./SegmentedControl.svelte";
import type { FilterOption } from "./control-types";

const label = createRawSnippet(() => ({ render: () => `<span>Save</span>` }));

describe("Button", () => {
  it.each([
    ["plain", {}, false, false],
    ["disabled", { disabled: true }, true, false],
    ["loading", { loading: true }, true, true],
  ])("%s: the disabled state, the spinner, and a click that reaches the parent only when enabled", async (_n, props, disabled, spinner) => {
    const onclick = vi.fn();
    render(Button, { ...props, onclick, children: label });
    const button = screen.getByRole("button", { name: "Save" });
    expect(button).toHaveAttribute("type", "button");
    expect(button).toHaveClass("btn", "btn-secondary", "btn-md");
    expect((button as HTMLButtonElement).disabled).toBe(disabled);
    expect(button.firstElementChild?.classList.contains("spinner") ?? false).toBe(spinner);
    expect(button).toHaveTextContent("Save");
    await fireEvent.click(button);
    expect(onclick).toHaveBeenCalledTimes(disabled ? 0 : 1);
  });

  it("sets title and aria-label only when given, and appends the extra class", () => {
    render(Button, { variant: "danger", size: "sm", class: "wide", title: "Delete (Del)", "aria-label": "Delete item", children: label });
    const button = screen.getByRole("button", { name: "Delete item" });
    expect(button.className.split(" ").filter((c) => !c.startsWith("svelte-"))).toEqual(["btn", "btn-danger", "btn-sm", "wide"]);
    expect(button).toHaveAttribute("title", "Delete (Del)");
    render(Button, { children: label });
    const plain = screen.getByRole("button", { name: "Save" });
    expect(plain).not.toHaveAttribute("title");
    expect(plain).not.toHaveAttribute("aria-label");
  });
});

describe("SegmentedControl", () => {
  const options: FilterOption[] = [
    { id: "all", label: "All", count: 12 },
    { id: "password", label: "Logins", count: 7 },
    { id: "contact", label: "Contacts" },
  ];

  // Lays the buttons out side by side, 80.5px each, from a track at x=10.
  function layOut() {
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      const track = this.closest(".segmented-track") as HTMLElement;
      if (this === track) return new DOMRect(10, 0, 300, 32);
      const at = [...track.querySelectorAll("button")].indexOf(this as HTMLButtonElement);
      return new DOMRect(12 + at * 80.5, 2, 80.5, 28);
    });
  }

  it("marks the chosen tab, places the indicator on its measured box, and follows a new selection", () => {
    layOut();
    const onselect = vi.fn();
    const view = render(SegmentedControl, { options, selected: "password", onselect });
    const tabs = screen.getAllByRole("tab");
    expect(tabs.map((t) => t.textContent?.replace(/\s+/g, " ").trim())).toEqual(["All (12)", "Logins (7)", "Contacts ()"]);
    expect(tabs.map((t) => t.getAttribute("aria-selected"))).toEqual(["false", "true", "false"]);
    const indicator = view.container.querySelector(".indicator") as HTMLElement;
    expect(indicator.getAttribute("style")).toBe("left: 82.5px; width: 80.5px; opacity: 1;");
    view.rerender({ options, selected: "contact", onselect });
    expect(indicator.getAttribute("style")).toBe("left: 163px; width: 80.5px; opacity: 1;");
    view.rerender({ options, selected: "nothing", onselect });
    expect(screen.queryByRole("tab", { selected: true })).toBeNull();
    expect(indicator.getAttribute("style")).toBe("opacity: 0;");
  });

  it("reports every click, the chosen tab included", async () => {
    const onselect = vi.fn();
    render(SegmentedControl, { options, selected: "all", onselect });
    await fireEvent.click(screen.getByRole("tab", { name: "All (12)" }));
    await fireEvent.click(screen.getByRole("tab", { name: "Contacts ()" }));
    expect(onselect.mock.calls).toEqual([["all"], ["contact"]]);
  });
});

describe("PasswordInput", () => {
  it.each([
    ["its own toggle", { toggle: "centred" }, true],
    ["a toggle elsewhere, now showing", { shown: true }, false],
    ["no toggle", {}, false],
  ] as const)("%s: the masking, the box around the button, and the secret attributes", async (_n, props, hasToggle) => {
    const { container } = render(PasswordInput, { id: "pw", label: "Master password", value: "", ...props });
    const input = screen.getByLabelText("Master password") as HTMLInputElement;
    expect(input.type).toBe("shown" in props ? "text" : "password");
    expect(input.required).toBe(true);
    for (const [name, value] of [["spellcheck", "false"], ["autocomplete", "off"], ["autocapitalize", "off"], ["autocorrect", "off"]]) {
      expect(input).toHaveAttribute(name, value);
    }
    expect(container.querySelector(".input-with-action") !== null).toBe(hasToggle);
    if (!hasToggle) {
      expect(screen.queryByRole("button")).toBeNull();
      return;
    }
    await fireEvent.click(screen.getByRole("button", { name: "Show password" }));
    expect(input.type).toBe("text");
    expect(screen.getByRole("button", { name: "Hide password" })).toHaveAttribute("aria-pressed", "true");
  });

  it("without a label draws only the box, with the caller's class before its own", () => {
    const { container } = render(PasswordInput, { id: "pw", value: "", toggle: "corner", boxClass: "wrapper" });
    expect(container.querySelector("label")).toBeNull();
    expect(container.querySelector(".input-field")).toBeNull();
    const box = container.querySelector("#pw")!.parentElement!;
    expect(box.className.split(" ").filter((c) => !c.startsWith("svelte-"))).toEqual(["wrapper", "input-with-action"]);
  });
});
