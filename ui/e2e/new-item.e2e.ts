// The New Item dialog and custom fields: the cards in the back end's order, template fields laid
// out with their marks, custom keys, the field limit, and every template saved and read back.
import type { Page } from "@playwright/test";
import type { ItemDetail, Template } from "../src/lib/api/types";
import { test, expect } from "./fixtures";
import {
  addCustomField,
  customFieldDialog,
  discardDialog,
  editItem,
  editor,
  fieldControl,
  lastSaved,
  newItemDialog,
  openNewItem,
  saveAndWait,
  startNew,
} from "./editor-steps";

const bravo = { kind: "password" as const, title: "Bravo Cloud", username: "bob", password: "Bravo-Pass-2!" };

const fieldLabels = (page: Page) => editor(page).locator(".field-label-bar .label");

test("the dialog lists the two kinds, then the templates in the back end's order", async ({ app, seed, host }) => {
  await seed.items([bravo]);
  await app.open();
  const page = app.page;
  await openNewItem(page);
  const dialog = newItemDialog(page);
  await expect(dialog.locator(".type-section-title")).toHaveText(["STANDARD TYPES", "SECRET TEMPLATES (12)"]);
  await expect(dialog.locator(".type-card .type-title")).toHaveText(["Password", "Contact"]);
  await expect(dialog.locator(".type-card .type-desc")).toHaveText(["Logins, passwords, website URLs", "People, email, phone, company"]);
  const templates = await host.call<Template[]>("list_templates");
  await expect(dialog.locator(".template-card .template-title")).toHaveText(templates.map((t) => t.name));
  await expect(dialog.locator(".template-card .template-desc")).toHaveText(templates.map((t) => t.description));
  await expect(dialog.locator(".template-card").last()).toContainText("Custom Secret");
  await expect(dialog.locator(".template-card svg")).toHaveCount(13);
  // The modal dialog starts on its first card.
  await expect(dialog.getByRole("button", { name: /^Password/ })).toBeFocused();
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(editor(page)).toHaveCount(0);
});

test("Bank Account lays out nine fields; required ones carry the mark and no Remove", async ({ app, seed }) => {
  await seed.items([bravo]);
  await app.open();
  const page = app.page;
  await startNew(page, "Bank Account");
  await expect(page.locator("h2.detail-heading")).toHaveText("New secret");
  await expect(fieldLabels(page)).toHaveText([
    "Bank Name *",
    "Account Holder ",
    "Account Number *",
    "Account Type ",
    "Currency ",
    "Branch Name / Code ",
    "SWIFT / BIC ",
    "IBAN ",
    "Phone-banking PIN ",
  ]);
  const bars = editor(page).locator(".field-label-bar");
  await expect(bars.nth(0).getByRole("button", { name: "Remove" })).toHaveCount(0);
  await expect(bars.nth(2).getByRole("button", { name: "Remove" })).toHaveCount(0);
  await expect(editor(page).getByRole("button", { name: "Remove" })).toHaveCount(7);
  await expect(fieldControl(page, "Bank Name")).toHaveAttribute("placeholder", "e.g. Barclays, Chase");
  await expect(fieldControl(page, "Bank Name")).toHaveAttribute("required");
  await expect(fieldControl(page, "Account Number")).toHaveAttribute("type", "password");
  await expect(fieldControl(page, "Currency").locator("option")).toHaveText(["Select option…", "USD", "ZWG", "ZAR", "EUR", "GBP", "Other"]);

  // Removing a field needs no question and keeps the others in order.
  await bars.nth(1).getByRole("button", { name: "Remove" }).click();
  await expect(fieldLabels(page)).toHaveCount(8);
  await expect(fieldLabels(page).nth(1)).toHaveText("Account Number *");
});

test("a required choice left on Select option… stops the save", async ({ app, seed }) => {
  await seed.items([bravo]);
  await app.open();
  const page = app.page;
  await startNew(page, "Mobile Money Wallet");
  await page.locator("#form-title").fill("Wallet");
  await fieldControl(page, "Registered Phone Number").fill("+263 77 123 4567");
  await fieldControl(page, "Wallet PIN").fill("1234");
  await editor(page).getByRole("button", { name: "Save (Ctrl+S)" }).click();
  await expect(fieldControl(page, "Provider")).toBeFocused();
  expect(app.calls("save_item")).toHaveLength(0);
});

test("Add Custom Field: the key from the label, a dirty form, and the dialog's memory", async ({ app, seed }) => {
  test.slow(); // several trips through the dialog
  await seed.items([bravo]);
  await app.open();
  const page = app.page;
  await startNew(page, "Wi-Fi Network");
  await addCustomField(page, "  Member ID  ", "Secret (Masked)");
  await expect(customFieldDialog(page)).toHaveCount(0);
  await expect(fieldLabels(page).last()).toHaveText("Member ID ");
  await expect(page.locator("#field-member_id")).toHaveAttribute("type", "password");

  // Reopened after adding: empty label, the last kind.
  await editor(page).getByRole("button", { name: "Add Custom Field" }).click();
  const dialog = customFieldDialog(page);
  await expect(dialog.getByLabel("Field Label *")).toHaveValue("");
  await expect(dialog.getByLabel("Field Label *")).toBeFocused();
  await expect(dialog.getByLabel("Field Type")).toHaveValue("secret");
  await expect(dialog.getByLabel("Field Type").locator("option")).toHaveText([
    "Single-line Text",
    "Secret (Masked)",
    "Multi-line Text",
    "Multi-line Secret",
    "Date",
  ]);
  await expect(dialog.getByRole("button", { name: "Add Field" })).toBeDisabled();
  await dialog.getByLabel("Field Label *").fill("   ");
  await expect(dialog.getByRole("button", { name: "Add Field" })).toBeDisabled();

  // Cancel keeps what was typed.
  await dialog.getByLabel("Field Label *").fill("PIN #2");
  await dialog.getByLabel("Field Type").selectOption("date");
  await dialog.getByRole("button", { name: "Cancel" }).click();
  await editor(page).getByRole("button", { name: "Add Custom Field" }).click();
  await expect(dialog.getByLabel("Field Label *")).toHaveValue("PIN #2");
  await expect(dialog.getByLabel("Field Type")).toHaveValue("date");
  await dialog.getByRole("button", { name: "Add Field" }).click();
  await expect(page.locator("#field-pin__2")).toHaveAttribute("type", "date");

  // The additions count as changes.
  await editor(page).getByRole("button", { name: "Cancel" }).click();
  await expect(discardDialog(page)).toBeVisible();
});

test("a label whose key the secret already has, or notes, is refused and nothing is added", async ({ app, seed }) => {
  await seed.items([bravo]);
  await app.open();
  const page = app.page;
  await startNew(page, "Bank Account");
  for (const label of ["bank name", "Bank-Name", "Notes"]) {
    await editor(page).getByRole("button", { name: "Add Custom Field" }).click();
    const dialog = customFieldDialog(page);
    await dialog.getByLabel("Field Label *").fill(label);
    await dialog.getByRole("button", { name: "Add Field" }).click();
    await expect(dialog.getByRole("alert")).toHaveText("A field with this key already exists.");
    await expect(dialog).toBeVisible();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await expect(fieldLabels(page)).toHaveCount(9);
  }
  // Nothing was added, so the form is still clean.
  await editor(page).getByRole("button", { name: "Cancel" }).click();
  await expect(discardDialog(page)).toHaveCount(0);
  await expect(editor(page)).toHaveCount(0);
});

test("at 30 fields Add Custom Field goes; removing one brings it back; the 30 are saved", async ({ app, seed, host }) => {
  const extras = Array.from({ length: 29 }, (_, i) => ({ key: `extra_${i + 1}`, label: `Extra ${i + 1}`, kind: "text" as const, value: `v${i + 1}` }));
  await seed.items([bravo, { kind: "secret", title: "Many Fields", template: "blank", fields: extras }]);
  await app.open();
  const page = app.page;
  await editItem(page, "Many Fields");
  await expect(fieldLabels(page)).toHaveCount(29);
  await addCustomField(page, "Extra 30");
  await expect(fieldLabels(page)).toHaveCount(30);
  await expect(editor(page).getByRole("button", { name: "Add Custom Field" })).toHaveCount(0);
  await editor(page).locator(".field-label-bar").last().getByRole("button", { name: "Remove" }).click();
  await expect(editor(page).getByRole("button", { name: "Add Custom Field" })).toBeVisible();
  await addCustomField(page, "Extra 30");
  await saveAndWait(page);
  const saved = lastSaved(app);
  expect(saved.kind === "secret" && saved.fields.map((field) => field.key)).toStrictEqual([...extras.map((field) => field.key), "extra_30"]);
  const id = (await host.call<{ id: string; title: string }[]>("list_items")).find((item) => item.title === "Many Fields")!.id;
  expect((await host.call<ItemDetail & { kind: "secret" }>("get_item", { id })).fields).toHaveLength(30);
});

test("Custom Secret opens with no fields and saves with none", async ({ app, seed, host }) => {
  await seed.items([bravo]);
  await app.open();
  const page = app.page;
  await startNew(page, "Custom Secret");
  await expect(fieldLabels(page)).toHaveCount(0);
  await page.locator("#form-title").fill("Nothing Inside");
  await saveAndWait(page);
  expect(lastSaved(app)).toStrictEqual({ kind: "secret", title: "Nothing Inside", template: "blank", fields: [] });
  expect(await host.call("list_items")).toHaveLength(2);
});

/** A value for each kind of field; the choice takes its last choice. */
function valueFor(field: { key: string; kind: string; choices: string[] }): string {
  switch (field.kind) {
    case "choice":
      return field.choices[field.choices.length - 1];
    case "date":
      return "2026-03-14";
    case "long-text":
    case "long-secret":
      return `first line of ${field.key}\nsecond line`;
    case "secret":
      return `S3cret-${field.key}-!`;
    default:
      return `Value of ${field.key}`;
  }
}

test.describe("every template, every field filled, saved and read back", () => {
  test.describe.configure({ mode: "parallel" });
  const TEMPLATE_IDS = [
    "bank-account",
    "payment-card",
    "mobile-money",
    "crypto-wallet",
    "identity-document",
    "recovery-codes",
    "api-credential",
    "server-database",
    "wifi-network",
    "software-licence",
    "insurance-medical",
    "private-note",
    "blank",
  ];

  for (const id of TEMPLATE_IDS) {
    test(id, async ({ app, seed, host }) => {
      await seed.items([bravo]);
      const template = (await host.call<Template[]>("list_templates")).find((t) => t.id === id)!;
      await app.open();
      const page = app.page;
      await startNew(page, template.name);
      const fields = template.fields.map((field) => ({ ...field }));
      if (fields.length === 0) {
        await addCustomField(page, "Member ID");
        await addCustomField(page, "Recovery Words", "Multi-line Secret");
        fields.push(
          { key: "member_id", label: "Member ID", kind: "text", required: false, choices: [], placeholder: "" },
          { key: "recovery_words", label: "Recovery Words", kind: "long-secret", required: false, choices: [], placeholder: "" },
        );
      }
      await expect(fieldLabels(page)).toHaveCount(fields.length);
      const title = `My ${template.name}`;
      await page.locator("#form-title").fill(title);
      for (const field of fields) {
        const control = page.locator(`#field-${field.key}`);
        if (field.kind === "choice") await control.selectOption(valueFor(field));
        else await control.fill(valueFor(field));
      }
      await page.locator("#form-notes").fill(`Notes for ${id}`);
      await saveAndWait(page);

      // The detail pane shows the saved secret, every field under its label.
      const pane = page.locator(".detail-pane");
      await expect(pane.locator(".detail-heading")).toHaveText(title);
      await expect(pane.locator(".detail-kind-badge")).toHaveText(id);
      for (const field of fields) await expect(pane).toContainText(field.label);

      const itemId = (await host.call<{ id: string; title: string }[]>("list_items")).find((item) => item.title === title)!.id;
      const stored = await host.call<ItemDetail & { kind: "secret" }>("get_item", { id: itemId });
      expect(stored.template).toBe(id);
      expect(stored.notes).toBe(`Notes for ${id}`);
      expect(stored.fields.map((field) => [field.key, field.label, field.kind])).toStrictEqual(
        fields.map((field) => [field.key, field.label, field.kind]),
      );
      for (const field of fields) {
        const hidden = field.kind === "secret" || field.kind === "long-secret";
        const value = hidden
          ? await host.call("reveal_field", { id: itemId, field: field.key })
          : stored.fields.find((f) => f.key === field.key)!.value;
        expect(value, field.key).toBe(valueFor(field));
        if (!hidden) await expect(pane).toContainText(valueFor(field).split("\n")[0]);
      }
    });
  }
});

test("secret controls are masked with a show toggle and keep the web view's helpers off", async ({ app, seed }) => {
  await seed.items([bravo]);
  await app.open();
  const page = app.page;
  await startNew(page, "Crypto Wallet");
  const phrase = page.locator("#field-recovery_phrase");
  const security = () => phrase.evaluate((el) => getComputedStyle(el).getPropertyValue("-webkit-text-security"));
  expect(await security()).toBe("disc");
  const row = editor(page).locator(".form-row", { has: phrase });
  await row.getByRole("button", { name: "Show password" }).click();
  expect(await security()).toBe("none");
  await row.getByRole("button", { name: "Hide password" }).click();
  expect(await security()).toBe("disc");

  for (const selector of ["#field-recovery_phrase", "#field-passphrase", "#field-wallet_name"]) {
    const control = page.locator(selector);
    await expect(control).toHaveAttribute("spellcheck", "false");
    await expect(control).toHaveAttribute("autocomplete", "off");
    await expect(control).toHaveAttribute("autocapitalize", "off");
    await expect(control).toHaveAttribute("autocorrect", "off");
  }
  await expect(page.locator("#field-passphrase")).toHaveAttribute("type", "password");
  await editor(page).locator(".form-row", { has: page.locator("#field-passphrase") }).getByRole("button", { name: "Show password" }).click();
  await expect(page.locator("#field-passphrase")).toHaveAttribute("type", "text");
});
