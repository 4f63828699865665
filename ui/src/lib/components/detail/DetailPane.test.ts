import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import DetailPane from "./DetailPane.svelte";
import type { ItemDetail } from "../../api/types";
import { setBridge } from "../../api/bridge";
import { ScriptedBridge, settle } from "../../../test-support/scripted-bridge";

const base = { created: 1, updated: 1 };
const login = (over: Partial<ItemDetail> = {}): ItemDetail =>
  ({ kind: "password", id: "l1", title: "Bank", username: "alice", has_totp: false, ...base, ...over }) as ItemDetail;

function show(detail: ItemDetail) {
  setBridge(new ScriptedBridge());
  const props = {
    detail,
    onedit: vi.fn(),
    ondelete: vi.fn(),
    oncopyfield: vi.fn(async () => 20),
    onrevealfield: vi.fn(async () => "s3cret!"),
    onupdate: vi.fn(),
    onnotify: vi.fn(),
  };
  const view = render(DetailPane, props);
  return { ...props, view };
}

const labels = (container: Element) =>
  [...container.querySelectorAll(".field-label, .header-row > .label")].map((label) => label.textContent);

describe("DetailPane", () => {
  it.each<[string, ItemDetail, string, string, string[]]>([
    ["a login without URL or notes", login(), "Bank", "password", ["Username", "Password"]],
    ["a login with an empty user name", login({ username: "", url: "https://x.test", notes: "n" }), "Bank", "password", ["Password", "Website", "Notes"]],
    ["a contact with only a name", { kind: "contact", id: "c1", name: "Ann", ...base }, "Ann", "contact", ["Name"]],
    [
      "a full contact",
      { kind: "contact", id: "c1", name: "Ann", email: "a@b.c", phone: "1", company: "Co", notes: "n", ...base },
      "Ann",
      "contact",
      ["Name", "Email", "Phone", "Company", "Notes"],
    ],
    ["a secret with no fields", { kind: "secret", id: "s1", title: "Keys", template: "blank", fields: [], ...base }, "Keys", "blank", []],
    [
      "a payment card",
      {
        kind: "secret",
        id: "s2",
        title: "Visa",
        template: "payment-card",
        fields: [
          { key: "cardholder", label: "Cardholder", kind: "text", value: "A B", has_value: true },
          { key: "card_number", label: "Card Number", kind: "secret", has_value: false },
          { key: "memo", label: "Memo", kind: "text", value: "", has_value: false },
          { key: "seed", label: "Seed", kind: "long-secret", has_value: true },
        ],
        ...base,
      },
      "Visa",
      "payment-card",
      ["Cardholder", "Card Number", "Seed"],
    ],
  ])("%s", (_name, detail, heading, badge, rows) => {
    const { view } = show(detail);
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent(heading);
    expect(view.container.querySelector(".detail-kind-badge")?.textContent).toBe(badge);
    expect(labels(view.container)).toEqual(rows);
  });

  it("shows the TOTP card for a login only", () => {
    const { view } = show(login());
    expect(view.container.querySelector(".totp-card")).not.toBeNull();
  });

  it("binds copy and reveal to the shown item's id and field names", async () => {
    const detail: ItemDetail = {
      kind: "secret",
      id: "s9",
      title: "API",
      template: "api-credential",
      fields: [{ key: "api_key", label: "API Key", kind: "secret", has_value: true }],
      ...base,
    };
    const { oncopyfield, onrevealfield } = show(detail);
    await fireEvent.click(screen.getByRole("button", { name: "Copy API Key" }));
    await fireEvent.click(screen.getByRole("button", { name: "Reveal value" }));
    await settle();
    expect(oncopyfield).toHaveBeenCalledWith("s9", "api_key");
    expect(onrevealfield).toHaveBeenCalledWith("s9", "api_key");
  });

  it("masks the password again when another item is shown, but not on a reload of the same item", async () => {
    const { view } = show(login());
    await fireEvent.click(screen.getByRole("button", { name: "Reveal value" }));
    await settle();
    expect(screen.getByRole("region", { name: "Revealed secret" })).toHaveTextContent("s3cret!");
    await view.rerender({ detail: login({ title: "Bank again" }) });
    expect(screen.getByRole("region", { name: "Revealed secret" })).toBeInTheDocument();
    await view.rerender({ detail: login({ id: "l2", title: "Other" }) });
    expect(screen.queryByRole("region", { name: "Revealed secret" })).toBeNull();
    expect(view.container.textContent).not.toContain("s3cret!");
  });

  it("wires Edit and Delete", async () => {
    const { onedit, ondelete } = show(login());
    await fireEvent.click(screen.getByTitle("Edit item (E)"));
    await fireEvent.click(screen.getByRole("button", { name: "Delete item" }));
    expect(onedit).toHaveBeenCalledOnce();
    expect(ondelete).toHaveBeenCalledOnce();
  });
});
