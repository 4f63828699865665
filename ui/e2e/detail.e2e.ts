// The detail pane in Chromium against the real host: rows by kind, copying through the host's
// clipboard with its countdown, revealing and hiding, and deleting with its confirmation.
import type { Page } from "@playwright/test";
import type { ItemInput } from "../src/lib/api/types";
import { test, expect, pausePageClock } from "./fixtures";

const heading = (page: Page) => page.locator(".detail-heading");
const toast = (page: Page) => page.locator(".toast .toast-text");
const rowLabels = (page: Page) =>
  page.locator(".detail-pane-body").locator(".field-label, .header-row > .label, .totp-card").evaluateAll((nodes) =>
    nodes.map((node) => (node.classList.contains("totp-card") ? "TOTP" : node.textContent)),
  );

async function select(page: Page, title: string) {
  await page.locator(".item-row", { hasText: title }).click();
  await expect(heading(page)).toHaveText(title);
}

test.describe("rows by kind", () => {
  const CASES: { name: string; item: ItemInput; heading: string; badge: string; rows: string[] }[] = [
    {
      name: "a login without URL or notes",
      item: { kind: "password", title: "Plain Login", username: "plain", password: "Pw-1-long-enough!" },
      heading: "Plain Login",
      badge: "Password",
      rows: ["Username", "Password", "TOTP"],
    },
    {
      name: "a login with an empty user name, a URL and notes",
      item: { kind: "password", title: "Full Login", username: "", password: "Pw-2-long-enough!", url: "https://x.example", notes: "n" },
      heading: "Full Login",
      badge: "Password",
      rows: ["Password", "TOTP", "Website", "Notes"],
    },
    { name: "a contact with only a name", item: { kind: "contact", name: "Only Name" }, heading: "Only Name", badge: "Contact", rows: ["Name"] },
    {
      name: "a payment card",
      item: {
        kind: "secret",
        title: "Travel Card",
        template: "payment-card",
        fields: [
          { key: "cardholder", label: "Cardholder", kind: "text", value: "A. Person" },
          { key: "card_number", label: "Card Number", kind: "secret", value: "4111111111111111" },
          { key: "memo", label: "Memo", kind: "text" },
        ],
      },
      heading: "Travel Card",
      badge: "Payment-Card",
      rows: ["Cardholder", "Card Number"],
    },
    { name: "a secret with nothing in it", item: { kind: "secret", title: "Bare", template: "blank", fields: [] }, heading: "Bare", badge: "Blank", rows: [] },
  ];

  test("each kind shows its heading, badge and rows", async ({ app, seed }) => {
    await seed.items(CASES.map((c) => c.item));
    await app.open();
    const page = app.page;
    for (const c of CASES) {
      await select(page, c.heading);
      // The badge keeps the text as received and displays it capitalised.
      const badge = page.locator(".detail-kind-badge");
      await expect(badge, c.name).toHaveText(c.badge.toLowerCase());
      expect(await badge.evaluate((el: HTMLElement) => el.innerText), c.name).toBe(c.badge);
      await expect.poll(() => rowLabels(page), c.name).toEqual(c.rows);
      // A web address is shown, never a link.
      await expect(page.locator(".detail-pane a")).toHaveCount(0);
    }
  });
});

test.describe("copy and reveal", () => {
  test.beforeEach(async ({ app }) => {
    await app.page.clock.install();
  });

  test("copying the user name puts it on the host's clipboard and counts down", async ({ app, seed, host }) => {
    await seed.items([{ kind: "password", title: "Mail", username: "mail-user@example.com", password: "M41l-Pass-Word!" }]);
    await app.open();
    const page = app.page;
    await pausePageClock(page);
    const copy = page.locator(".field-row", { hasText: "Username" }).locator(".copy-btn");
    await expect(copy).toHaveAccessibleName("Copy Username");
    await copy.click();
    await expect(toast(page)).toHaveText("username copied to clipboard.");
    await expect(copy).toHaveText("Copied · 20s");
    expect((await host.clipboard()).text).toBe("mail-user@example.com");
    await page.clock.runFor(1000);
    await expect(copy).toHaveText("Copied · 19s");
    await expect(copy).toHaveAccessibleName("Copied, clears in 19 seconds");
    // A click during the countdown copies nothing.
    await copy.click();
    expect(app.calls("copy_field")).toHaveLength(1);
    await page.clock.runFor(18_000);
    await expect(copy).toHaveText("Copied · 1s");
    await page.clock.runFor(1000);
    await expect(copy).toHaveText("Copy");

    await page.getByRole("button", { name: "Copy Password" }).click();
    await expect(toast(page)).toHaveText("password copied to clipboard.");
    const clip = await host.clipboard();
    expect(clip.text).toBe("M41l-Pass-Word!");
    expect(clip.marks).toEqual([{ name: "x-kde-passwordManagerHint", value: "secret" }]);
  });

  test("copying a secret field without a value raises the back end's message", async ({ app, seed }) => {
    await seed.items([{ kind: "secret", title: "Empty PIN", template: "blank", fields: [{ key: "pin", label: "PIN", kind: "secret" }] }]);
    await app.open();
    const page = app.page;
    await expect(page.getByLabel("Hidden secret")).toHaveText("••••••••••••");
    await page.getByRole("button", { name: "Copy PIN" }).click();
    await expect(toast(page)).toHaveText("Field is empty.");
    await expect(page.getByRole("button", { name: "Copy PIN" })).toHaveText("Copy");
  });

  test("reveal shows classed characters, the next click hides, another login starts masked", async ({ app, seed }) => {
    await seed.items([
      { kind: "password", title: "First", username: "one", password: "ab1 $" },
      { kind: "password", title: "Second", username: "two", password: "Other-Pass-99" },
    ]);
    await app.open();
    const page = app.page;
    await expect(heading(page)).toHaveText("First");
    const toggle = page.getByRole("button", { name: "Reveal value" });
    await toggle.click();
    const region = page.getByRole("region", { name: "Revealed secret" });
    await expect(region).toHaveText("ab1 $");
    expect(await region.locator("span").evaluateAll((spans) => spans.map((s) => s.className.split(" ")[0]))).toEqual([
      "char-letter",
      "char-letter",
      "char-digit",
      "char-letter",
      "char-symbol",
    ]);
    await page.getByRole("button", { name: "Hide value" }).click();
    await expect(region).toHaveCount(0);
    await expect(page.getByLabel("Hidden secret")).toBeVisible();

    await toggle.click();
    await expect(region).toHaveText("ab1 $");
    await select(page, "Second");
    await expect(page.getByRole("region", { name: "Revealed secret" })).toHaveCount(0);
    await expect(page.getByRole("button", { name: "Reveal value" })).toHaveAttribute("aria-pressed", "false");
    expect(await page.locator(".detail-pane").textContent()).not.toContain("ab1 $");
    expect(app.calls("reveal_field").map((call) => call.args.field)).toEqual(["password", "password"]);
  });
});

test.describe("delete", () => {
  const text = "Are you sure you want to delete this item? This action cannot be undone.";

  for (const how of ["Cancel", "Escape"] as const) {
    test(`${how} in the confirmation deletes nothing`, async ({ app, seed }) => {
      await seed.items([{ kind: "contact", name: "Keep Me" }]);
      await app.open();
      const page = app.page;
      await page.getByRole("button", { name: "Delete item" }).click();
      const dialog = page.getByRole("dialog", { name: "Delete Item" });
      await expect(dialog.locator("p")).toHaveText(text);
      if (how === "Cancel") await dialog.getByRole("button", { name: "Cancel" }).click();
      else await page.keyboard.press("Escape");
      await expect(dialog).toBeHidden();
      expect(app.calls("delete_item")).toEqual([]);
      await expect(heading(page)).toHaveText("Keep Me");
    });
  }

  test("deleting the last item leaves the empty vault", async ({ app, seed }) => {
    await seed.items([{ kind: "contact", name: "Last One" }]);
    await app.open();
    const page = app.page;
    await page.getByRole("button", { name: "Delete item" }).click();
    await page.getByRole("dialog", { name: "Delete Item" }).getByRole("button", { name: "Delete", exact: true }).click();
    await expect(toast(page)).toHaveText("Item deleted.");
    await expect(page.getByRole("heading", { name: "Your vault is empty" })).toBeVisible();
    await expect(page.locator(".list-empty")).toHaveText("No items in vault");
    await expect(page.getByRole("dialog", { name: "Delete Item" })).toBeHidden();
  });

  test("Delete item on the detail of an item just deleted, before the next one has loaded, opens nothing", async ({ app, seed }) => {
    const [first, second] = await seed.items([
      { kind: "contact", name: "Aaron Contact" },
      { kind: "contact", name: "Bravo Contact" },
    ]);
    await app.open();
    const page = app.page;
    const dialog = page.getByRole("dialog", { name: "Delete Item" });
    await expect(heading(page)).toHaveText("Aaron Contact");
    const gate = app.gate("get_item");
    await page.getByRole("button", { name: "Delete item" }).click();
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(() => gate.count()).toBe(1);
    // The next item's detail is held: the deleted one is still what the pane shows.
    await expect(heading(page)).toHaveText("Aaron Contact");
    await page.getByRole("button", { name: "Delete item" }).click();
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await expect(dialog).toBeHidden();

    gate.close();
    await expect(heading(page)).toHaveText("Bravo Contact");
    await page.getByRole("button", { name: "Delete item" }).click();
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await expect(page.getByRole("heading", { name: "Your vault is empty" })).toBeVisible();
    expect(app.calls("delete_item").map((call) => call.args)).toEqual([{ id: first.id }, { id: second.id }]);
  });

  test("deleting the selected item selects the first of the whole list, also when the filter hides it", async ({ app, seed }) => {
    await seed.items([
      { kind: "contact", name: "Aaron Contact" },
      { kind: "password", title: "Bravo Login", username: "b", password: "Bravo-Pass-1!" },
      { kind: "password", title: "Charlie Login", username: "c", password: "Charlie-Pass-1!" },
    ]);
    await app.open();
    const page = app.page;
    await page.getByRole("tab", { name: /^Passwords/ }).click();
    await select(page, "Charlie Login");
    await page.getByRole("button", { name: "Delete item" }).click();
    await page.getByRole("dialog", { name: "Delete Item" }).getByRole("button", { name: "Delete", exact: true }).click();
    await expect(heading(page)).toHaveText("Aaron Contact");
    await expect(page.locator(".item-row:not([hidden]) .item-title")).toHaveText(["Bravo Login"]);
  });
});
