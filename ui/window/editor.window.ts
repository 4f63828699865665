// The item editor in the real window with the real back end: a login with a generated password,
// a contact, an edit that is saved and one that is discarded, and pictures of the editor, the
// New Item and Add Custom Field dialogs and the generator in both themes and both sizes.
import { test, expect, Keys, SIZES, waitUntil, type Element, type WindowApp } from "./driver";

const PASSWORD = "Window test passphrase 1";
const ACK = "I understand that if I lose my master password, my data cannot be recovered by anyone.";

async function createVault(win: WindowApp) {
  await win.fill("Master password (min 12 chars)", PASSWORD);
  await win.fill("Confirm master password", PASSWORD);
  await win.click("checkbox", ACK);
  await win.click("button", "Create Vault");
  // The real key derivation runs at the default costs.
  await (await win.button("Enter Vault", { timeout: 90_000 })).click();
  await win.button("Lock", { timeout: 20_000 });
}

const value = (win: WindowApp, css: string) =>
  win.exec<string>("return document.querySelector(arguments[0])?.value ?? null;", css);

/** Waits until the element's text content is `expected` (rendered text misses gradient titles). */
async function expectText(win: WindowApp, css: string, expected: string): Promise<void> {
  await waitUntil(
    async () => (await win.exec<string | null>("return document.querySelector(arguments[0])?.textContent.trim() ?? null;", css)) === expected,
    { message: `${css} reading ${expected}` },
  );
}

const generated = (win: WindowApp) =>
  waitUntil(async () => {
    const text = await win.exec<string | null>(`return document.querySelector(".generator-popover .preview-text")?.textContent ?? null;`);
    return text && text.length === 20 ? text : null;
  }, { message: "a generated password" });

async function newItem(win: WindowApp, card: string) {
  await win.click("button", "New");
  await win.waitFor("dialog[open] .template-card");
  const target = await win.exec<Element | null>(
    `return [...document.querySelectorAll("dialog[open] .type-card, dialog[open] .template-card")]
       .find((el) => el.querySelector(".type-title, .template-title").textContent.trim() === arguments[0]) || null;`,
    card,
  );
  expect(target, card).toBeTruthy();
  await target!.click();
  await win.waitFor("form.edit-pane-form");
}

async function savedToast(win: WindowApp) {
  await waitUntil(async () => (await win.exec<string | null>(`return document.querySelector(".toast .toast-text")?.textContent ?? null;`)) === "Item saved.", {
    message: "the toast Item saved.",
  });
  await waitUntil(async () => (await win.exec<boolean>(`return !document.querySelector("form.edit-pane-form");`)), { message: "the editor closed" });
}

test("create a login with a generated password and a contact, edit one, discard an edit", async ({ win }) => {
  test.setTimeout(300_000); // seven screens, each in two themes and two sizes
  await createVault(win);

  // A login: the generator fills the password.
  await win.click("button", "New");
  await win.waitFor("dialog[open] .template-card");
  await win.frames(4);
  await win.shot("new-item");
  await win.click("button", "Password Logins, passwords, website URLs");
  await win.fill("Title *", "Northwind Mail");
  await win.fill("Username", "amara.okafor@example.com");
  await win.fill("Website URL", "https://mail.northwind.example.com");
  // The panel scrolls itself into view when it opens, so it is reopened at each size.
  await win.shot("editor-generator", async () => {
    if (await win.exec<boolean>(`return !!document.querySelector(".generator-popover");`)) await win.click("button", "Cancel");
    await win.click("button", "Generate");
    await generated(win);
  });
  await win.resize(SIZES[0].width, SIZES[0].height);
  const preview = await generated(win);
  await win.click("button", "Use password");
  expect(await value(win, "#form-password")).toBe(preview);
  expect(await win.exec("return document.querySelector('#form-password').type;")).toBe("password");
  await win.shot("editor-login");
  await win.click("button", "Save (Ctrl+S)");
  await savedToast(win);
  await expectText(win, ".detail-pane .detail-heading", "Northwind Mail");

  // A contact.
  await newItem(win, "Contact");
  await win.fill("Full Name *", "Sofia Rossi");
  await win.fill("Email", "sofia.rossi@example.org");
  await win.fill("Phone", "+39 06 5550 1234");
  await win.fill("Company", "Rossi & Figli");
  await win.shot("editor-contact");
  await (await win.field("Company")).type(Keys.Enter);
  await savedToast(win);
  await expectText(win, ".detail-pane .detail-heading", "Sofia Rossi");

  // Edit the contact and save.
  await win.click("button", "Edit");
  await win.waitFor("form.edit-pane-form");
  expect(await value(win, "#form-email")).toBe("sofia.rossi@example.org");
  await win.fill("Phone", "+39 06 5550 9999");
  await win.click("button", "Save (Ctrl+S)");
  await savedToast(win);
  await win.text("+39 06 5550 9999");

  // Edit again and discard.
  await win.click("button", "Edit");
  await win.waitFor("form.edit-pane-form");
  await win.fill("Notes", "never saved");
  await win.click("button", "Cancel");
  await win.get("dialog", "Discard Changes?");
  await win.frames(4);
  await win.shot("editor-discard");
  await win.click("button", "Discard");
  await waitUntil(async () => (await win.exec<boolean>(`return !document.querySelector("form.edit-pane-form");`)), { message: "the editor closed" });
  expect(await win.exec<boolean>(`return document.querySelector(".detail-pane").textContent.includes("never saved");`)).toBe(false);

  // A secret from a template, with the Add Custom Field dialog.
  await newItem(win, "Bank Account");
  await win.fill("Title *", "Bluebird Savings");
  await win.fill("Bank Name *", "Bluebird Bank");
  await win.shot("editor-secret");
  await win.click("button", "Add Custom Field");
  await win.fill("Field Label *", "Member ID");
  await win.frames(4);
  await win.shot("custom-field");
  await win.click("button", "Add Field");
  await win.waitFor("#field-member_id");
  await win.click("button", "Cancel");
  await win.click("button", "Discard");
  await waitUntil(async () => (await win.exec<boolean>(`return !document.querySelector("form.edit-pane-form");`)), { message: "the editor closed" });
});
