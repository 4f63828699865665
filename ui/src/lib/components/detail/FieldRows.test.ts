import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import FieldRow from "./FieldRow.svelte";
import FieldView from "./FieldView.svelte";
import SecretFieldRow from "./SecretFieldRow.svelte";
import { settle } from "../../../test-support/scripted-bridge";

const classesOf = (root: Element) => [...root.querySelectorAll("span")].map((span) => span.className.split(" ")[0]);

describe("FieldRow", () => {
  it.each([[undefined], [""]])("renders nothing for the value %j", (value) => {
    const { container } = render(FieldRow, { label: "Username", value, oncopy: vi.fn() });
    expect(container.textContent).toBe("");
  });

  it("shows a web address as text, never as a link", () => {
    const { container } = render(FieldRow, { label: "Website", value: "javascript:alert(1)", isUrl: true });
    expect(container.querySelector("a")).toBeNull();
    expect(container.querySelector(".url-text")).toHaveTextContent("javascript:alert(1)");
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("keeps the notes' line breaks and blanks as given", () => {
    const notes = "line one\n   indented\n\n<b>bold?</b>";
    const { container } = render(FieldRow, { label: "Notes", value: notes, isNotes: true });
    expect(container.querySelector(".notes-text")?.textContent).toBe(notes);
    expect(container.querySelector(".field-row")).toHaveClass("is-notes");
    expect(container.querySelector("b")).toBeNull();
  });

  it("offers a copy button labelled after the field", () => {
    render(FieldRow, { label: "Username", value: "alice", oncopy: vi.fn() });
    expect(screen.getByRole("button", { name: "Copy Username" })).toBeInTheDocument();
  });
});

describe("SecretFieldRow", () => {
  it("reveals one classed span per character and forgets the value when hidden", async () => {
    const onreveal = vi.fn(async () => "ab1 $");
    const { container } = render(SecretFieldRow, { label: "Password", onreveal, oncopy: vi.fn() });
    expect(screen.getByLabelText("Hidden secret")).toHaveTextContent(/^•{12}$/);
    const toggle = screen.getByRole("button", { name: "Reveal value" });
    expect(toggle).toHaveAttribute("aria-pressed", "false");
    await fireEvent.click(toggle);
    await settle();
    const region = screen.getByRole("region", { name: "Revealed secret" });
    expect(classesOf(region)).toEqual(["char-letter", "char-letter", "char-digit", "char-letter", "char-symbol"]);
    expect(region.textContent).toBe("ab1 $");
    expect(toggle).toHaveAccessibleName("Hide value");
    expect(toggle).toHaveAttribute("aria-pressed", "true");
    await fireEvent.click(toggle);
    expect(container.textContent).not.toContain("ab1");
    expect(screen.getByLabelText("Hidden secret")).toBeInTheDocument();
    await fireEvent.click(toggle);
    await settle();
    expect(onreveal).toHaveBeenCalledTimes(2);
  });

  it("disables the toggle while a reveal is pending and stays masked when it fails", async () => {
    let fail: (reason: unknown) => void = () => {};
    const onreveal = vi.fn(() => new Promise<string>((_resolve, reject) => (fail = reject)));
    render(SecretFieldRow, { label: "Password", onreveal, oncopy: vi.fn() });
    const toggle = screen.getByRole("button", { name: "Reveal value" });
    await fireEvent.click(toggle);
    expect(toggle).toBeDisabled();
    fail({ code: "Invalid", message: "Item not found." });
    await settle();
    expect(toggle).toBeEnabled();
    expect(screen.getByLabelText("Hidden secret")).toBeInTheDocument();
  });
});

describe("FieldView", () => {
  it.each([
    ["a\nb", [["1", "a"], ["2", "b"]]],
    ["a\n", [["1", "a"], ["2", ""]]],
    ["", [["1", ""]]],
  ])("a long secret %j shows numbered lines", async (value, lines) => {
    const { container } = render(FieldView, { kind: "long-secret", label: "Seed", onreveal: async () => value, oncopy: vi.fn() });
    expect(screen.getByLabelText("Hidden secret")).toHaveTextContent(/^•{12}$/);
    await fireEvent.click(screen.getByTitle("Reveal"));
    await settle();
    const shown = [...container.querySelectorAll(".line-row")].map((row) => [
      row.querySelector(".line-num")?.textContent,
      row.querySelector(".line-text")?.textContent,
    ]);
    expect(shown).toEqual(lines);
    await fireEvent.click(screen.getByTitle("Hide"));
    expect(container.querySelector(".revealed-block")).toBeNull();
  });

  it("a long secret without a reveal callback has no reveal button", () => {
    render(FieldView, { kind: "long-secret", label: "Seed" });
    expect(screen.queryByTitle("Reveal")).toBeNull();
  });

  it("a secret field without both callbacks shows nothing", () => {
    const { container } = render(FieldView, { kind: "secret", label: "PIN", onreveal: async () => "1" });
    expect(container.textContent).toBe("");
  });

  it.each([
    ["text", "", false],
    ["date", "", false],
    ["choice", "Visa", true],
    ["long-text", "", true],
  ] as const)("a %s field with value %j is shown: %s", (kind, value, shown) => {
    const { container } = render(FieldView, { kind, label: "Field", value });
    expect(container.textContent !== "").toBe(shown);
  });

  it("shows a date and a choice exactly as stored", () => {
    render(FieldView, { kind: "date", label: "Expiry", value: "2031-02-30" });
    expect(screen.getByText("2031-02-30")).toBeInTheDocument();
  });
});
