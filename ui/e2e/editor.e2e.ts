// The item editor against the real back end: updates that keep what the form never sees, the
// discard question, saving and its refusals, and the limits of both sides.
import type { Page } from "@playwright/test";
import type { ItemDetail } from "../src/lib/api/types";
import { test, expect, DEFAULT_PASSWORD, type App, type Host, type Seed } from "./fixtures";
import {
  addCustomField,
  banner,
  discardDialog,
  editItem,
  editor,
  fieldControl,
  lastSaved,
  openItem,
  openNewItem,
  chooseCard,
  row,
  saveAndWait,
  saveButton,
  startNew,
  toast,
} from "./editor-steps";

const SECRET = "JBSWY3DPEHPK3PXP";
const URI = `otpauth://totp/Example:alice@example.com?secret=${SECRET}&issuer=Example`;

const alpha = {
  kind: "password" as const,
  title: "Alpha Mail",
  username: "alice@example.com",
  password: "  Orig-Pass-1! ",
  url: "https://alpha.example.com",
  notes: "first note",
  totp_uri: URI,
};
const bravo = { kind: "password" as const, title: "Bravo Cloud", username: "bob", password: "Bravo-Pass-2!" };
const carol = { kind: "contact" as const, name: "Carol Jones", email: "carol@example.org", phone: "+1 555 0100" };

async function idOf(host: Host, title: string): Promise<string> {
  const items = await host.call<{ id: string; title: string }[]>("list_items");
  return items.find((item) => item.title === title)!.id;
}

test.describe("updating a stored item", () => {
  test("a login keeps its password and TOTP, loses an emptied website and sends the username empty", async ({ app, seed, host }) => {
    await seed.items([alpha, bravo]);
    await app.open();
    const page = app.page;
    await editItem(page, "Alpha Mail");

    await expect(page.locator("h2.detail-heading")).toHaveText("Edit password");
    await expect(page.locator('label[for="form-password"]')).toHaveText("Password (leave blank to keep existing)");
    await expect(page.locator("#form-password")).toHaveValue("");
    await expect(page.locator("#form-password")).toHaveAttribute("type", "password");
    await expect(page.locator("#form-password")).not.toHaveAttribute("required");
    await expect(page.locator("#form-totp")).toHaveValue("");
    await expect(page.locator("#form-title")).toHaveValue("Alpha Mail");
    await expect(page.locator("#form-url")).toHaveValue("https://alpha.example.com");
    await expect(page.locator("#form-notes")).toHaveValue("first note");

    await page.locator("#form-url").fill("");
    await page.locator("#form-username").fill("");
    await saveAndWait(page);

    const id = await idOf(host, "Alpha Mail");
    expect(lastSaved(app)).toStrictEqual({ kind: "password", id, title: "Alpha Mail", username: "", notes: "first note" });
    expect(await host.call("reveal_field", { id, field: "password" })).toBe("  Orig-Pass-1! ");
    const stored = await host.call<ItemDetail & { kind: "password" }>("get_item", { id });
    expect(stored).toMatchObject({ username: "", has_totp: true, totp_issuer: "Example" });
    expect(stored.url).toBeUndefined();
    // The saved item stays selected and shown.
    await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Alpha Mail");
    await expect(row(page, "Alpha Mail")).toHaveAttribute("aria-selected", "true");
  });

  test("a contact's emptied rows are cleared and the form fills from the shown item only", async ({ app, seed, host }) => {
    await seed.items([carol, bravo]);
    await app.open();
    const page = app.page;
    await editItem(page, "Carol Jones");
    await expect(page.locator("h2.detail-heading")).toHaveText("Edit contact");
    await expect(page.locator('label[for="form-title"]')).toHaveText("Full Name *");
    await expect(page.locator("#form-email")).toHaveValue("carol@example.org");
    await page.locator("#form-phone").fill("");
    await page.locator("#form-company").fill("Acme");
    await saveAndWait(page);
    const id = await idOf(host, "Carol Jones");
    expect(lastSaved(app)).toStrictEqual({ kind: "contact", id, name: "Carol Jones", email: "carol@example.org", company: "Acme" });
    const stored = await host.call<ItemDetail & { kind: "contact" }>("get_item", { id });
    expect(stored.phone).toBeUndefined();
    expect(stored.company).toBe("Acme");
  });

  test("a stored secret's hidden values stay when left blank", async ({ app, seed, host }) => {
    await seed.items([
      {
        kind: "secret",
        title: "Home Wi-Fi",
        template: "wifi-network",
        fields: [
          { key: "ssid", label: "Network Name (SSID)", kind: "text", value: "home-net" },
          { key: "password", label: "Wi-Fi Password", kind: "secret", value: "wpa-secret-1" },
          { key: "security", label: "Security Type", kind: "choice", value: "WPA3" },
        ],
      },
    ]);
    await app.open();
    const page = app.page;
    await editItem(page, "Home Wi-Fi");
    // Stored fields: no required marks, every field removable, the choice as plain text.
    await expect(editor(page).locator(".field-label-bar .label")).toHaveText([
      "Network Name (SSID) ",
      "Wi-Fi Password ",
      "Security Type ",
    ]);
    await expect(editor(page).getByRole("button", { name: "Remove" })).toHaveCount(3);
    await expect(fieldControl(page, "Security Type")).toHaveValue("WPA3");
    await expect(fieldControl(page, "Security Type")).toHaveAttribute("type", "text");
    await expect(fieldControl(page, "Wi-Fi Password")).toHaveValue("");
    await expect(fieldControl(page, "Wi-Fi Password")).toHaveAttribute("placeholder", "Leave blank to keep existing");
    await fieldControl(page, "Security Type").fill("WPA2 / WPA3");
    await saveAndWait(page);
    const id = await idOf(host, "Home Wi-Fi");
    expect(await host.call("reveal_field", { id, field: "password" })).toBe("wpa-secret-1");
    const stored = await host.call<ItemDetail & { kind: "secret" }>("get_item", { id });
    expect(stored.fields.find((field) => field.key === "security")?.value).toBe("WPA2 / WPA3");
  });
});

test.describe("the discard question", () => {
  const cases: {
    name: string;
    act: (page: Page) => Promise<void>;
    answer: "Keep Editing" | "Discard" | null;
    after: (page: Page) => Promise<void>;
  }[] = [
    {
      name: "a keystroke then Cancel asks; Keep Editing keeps the typed text",
      act: async (page) => {
        await page.locator("#form-title").press("End");
        await page.locator("#form-title").pressSequentially("X");
        await editor(page).getByRole("button", { name: "Cancel" }).click();
      },
      answer: "Keep Editing",
      after: async (page) => {
        await expect(page.locator("#form-title")).toHaveValue("Alpha MailX");
      },
    },
    {
      name: "a character typed and deleted still asks; Discard shows the item again",
      act: async (page) => {
        await page.locator("#form-notes").press("End");
        await page.locator("#form-notes").pressSequentially("z");
        await page.locator("#form-notes").press("Backspace");
        await editor(page).getByRole("button", { name: "Cancel" }).click();
      },
      answer: "Discard",
      after: async (page) => {
        await expect(editor(page)).toHaveCount(0);
        await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Alpha Mail");
      },
    },
    {
      name: "a row click on a dirty form asks; after Discard the former row stays selected",
      act: async (page) => {
        await page.locator("#form-username").fill("someone");
        await row(page, "Bravo Cloud").click();
      },
      answer: "Discard",
      after: async (page) => {
        await expect(row(page, "Alpha Mail")).toHaveAttribute("aria-selected", "true");
        await expect(row(page, "Bravo Cloud")).toHaveAttribute("aria-selected", "false");
        await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Alpha Mail");
      },
    },
    {
      name: "a clean form and a row click simply switch",
      act: async (page) => {
        await row(page, "Bravo Cloud").click();
      },
      answer: null,
      after: async (page) => {
        await expect(editor(page)).toHaveCount(0);
        await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Bravo Cloud");
      },
    },
    {
      name: "Esc on a dirty form asks like Cancel",
      act: async (page) => {
        await page.locator("#form-url").fill("https://changed.example.com");
        await page.locator("#form-url").press("Escape");
      },
      answer: "Keep Editing",
      after: async (page) => {
        await expect(page.locator("#form-url")).toHaveValue("https://changed.example.com");
      },
    },
    {
      name: "Esc on a clean form closes it",
      act: async (page) => {
        await page.locator("#form-title").press("Escape");
      },
      answer: null,
      after: async (page) => {
        await expect(editor(page)).toHaveCount(0);
        await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Alpha Mail");
      },
    },
    {
      name: "a New Item card on a dirty form asks; Keep Editing keeps the edit",
      act: async (page) => {
        await page.locator("#form-title").fill("Alpha Renamed");
        await openNewItem(page);
        await chooseCard(page, "Contact");
      },
      answer: "Keep Editing",
      after: async (page) => {
        await expect(page.locator("h2.detail-heading")).toHaveText("Edit password");
        await expect(page.locator("#form-title")).toHaveValue("Alpha Renamed");
      },
    },
    {
      name: "a New Item card on a dirty form asks; Discard starts the new item",
      act: async (page) => {
        await page.locator("#form-title").fill("Alpha Renamed");
        await openNewItem(page);
        await chooseCard(page, "Contact");
      },
      answer: "Discard",
      after: async (page) => {
        await expect(page.locator("h2.detail-heading")).toHaveText("New contact");
        await expect(page.locator("#form-title")).toHaveValue("");
      },
    },
  ];

  for (const c of cases) {
    test(c.name, async ({ app, seed, host }) => {
      await seed.items([alpha, bravo]);
      await app.open();
      const page = app.page;
      await editItem(page, "Alpha Mail");
      await c.act(page);
      if (c.answer === null) {
        await expect(discardDialog(page)).toHaveCount(0);
      } else {
        await expect(discardDialog(page)).toBeVisible();
        await expect(discardDialog(page).locator("p.body")).toHaveText("You have unsaved changes. Discard them?");
        await discardDialog(page).getByRole("button", { name: c.answer }).click();
        await expect(discardDialog(page)).toHaveCount(0);
      }
      await c.after(page);
      expect(app.calls("save_item")).toHaveLength(0);
      // Nothing was stored by any of this.
      const id = await idOf(host, "Alpha Mail");
      expect((await host.call<ItemDetail & { kind: "password" }>("get_item", { id })).username).toBe("alice@example.com");
    });
  }

  test("the open form survives the audit view and its secrets go when it closes", async ({ app, seed }) => {
    await seed.items([alpha, bravo]);
    await app.open();
    const page = app.page;
    await editItem(page, "Alpha Mail");
    await page.locator("#form-password").fill("new-secret-value");
    await page.locator("#form-notes").fill("changed notes");
    await page.getByRole("button", { name: "Security Audit" }).click();
    await expect(editor(page)).toHaveCount(0);
    await page.getByRole("button", { name: "Vault Items" }).click();
    await expect(page.locator("#form-password")).toHaveValue("new-secret-value");
    await expect(page.locator("#form-notes")).toHaveValue("changed notes");

    await editor(page).getByRole("button", { name: "Cancel" }).click();
    await discardDialog(page).getByRole("button", { name: "Discard" }).click();
    await page.locator(".detail-pane").getByRole("button", { name: "Edit", exact: true }).click();
    await expect(page.locator("#form-password")).toHaveValue("");
  });
});

test("Edit while another item's detail is still on its way opens nothing, then edits that item", async ({ app, seed, host }) => {
  await seed.items([alpha, bravo]);
  await app.open();
  const page = app.page;
  await openItem(page, "Alpha Mail");
  const gate = app.gate("get_item");
  await row(page, "Bravo Cloud").click();
  await expect.poll(() => gate.count()).toBe(1);
  // The pane still shows Alpha Mail, but the selection is Bravo Cloud: no form may mix them.
  await page.locator(".detail-pane").getByRole("button", { name: "Edit", exact: true }).click();
  await expect(editor(page)).toHaveCount(0);
  gate.close();
  await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Bravo Cloud");
  await page.locator(".detail-pane").getByRole("button", { name: "Edit", exact: true }).click();
  await expect(page.locator("#form-title")).toHaveValue("Bravo Cloud");
  await saveAndWait(page);
  expect(lastSaved(app)).toMatchObject({ id: await idOf(host, "Bravo Cloud"), title: "Bravo Cloud" });
});

test("locking drops the open form and its unsaved values without a question", async ({ app, seed }) => {
  await seed.items([alpha, bravo]);
  await app.open();
  const page = app.page;
  await editItem(page, "Alpha Mail");
  await page.locator("#form-password").fill("typed-but-never-saved");
  await page.getByRole("button", { name: "Lock", exact: true }).click();
  await expect(discardDialog(page)).toHaveCount(0);
  await page.locator("#unlock-pwd").fill(DEFAULT_PASSWORD);
  await page.locator("#unlock-pwd").press("Enter");
  await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Alpha Mail");
  await expect(editor(page)).toHaveCount(0);
  expect(app.calls("save_item")).toHaveLength(0);
});

test.describe("saving", () => {
  test("a new login ends selected with the toast, while another item was selected", async ({ app, seed, host }) => {
    await seed.items([bravo]);
    await app.open();
    const page = app.page;
    await openItem(page, "Bravo Cloud");
    await startNew(page, "Password");
    await expect(page.locator("h2.detail-heading")).toHaveText("New password");
    await expect(page.locator('label[for="form-password"]')).toHaveText("Password *");
    await page.locator("#form-title").fill("  Zulu Bank  ");
    await page.locator("#form-username").fill("zed");
    await page.locator("#form-password").fill("Zulu-Pass-9!");
    await expect(page.locator("#form-password")).toHaveAttribute("type", "password");
    await page.getByRole("button", { name: "Show password" }).click();
    await expect(page.locator("#form-password")).toHaveAttribute("type", "text");
    for (const name of ["spellcheck", "autocorrect"]) {
      await expect(page.locator("#form-password")).toHaveAttribute(name, name === "spellcheck" ? "false" : "off");
      await expect(page.locator("#form-totp")).toHaveAttribute(name, name === "spellcheck" ? "false" : "off");
    }
    await page.locator("#form-totp").fill(`  ${SECRET}  `);
    await saveButton(page).click();
    await expect(toast(page)).toHaveText("Item saved.");
    await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Zulu Bank");
    await expect(row(page, "Zulu Bank")).toHaveAttribute("aria-selected", "true");
    expect(lastSaved(app)).toStrictEqual({
      kind: "password",
      title: "  Zulu Bank  ",
      username: "zed",
      password: "Zulu-Pass-9!",
      totp_uri: SECRET,
    });
    const id = await idOf(host, "Zulu Bank");
    expect((await host.call<ItemDetail & { kind: "password" }>("get_item", { id })).has_totp).toBe(true);
  });

  test("Ctrl+S submits the form with its own checks", async ({ app, seed }) => {
    await seed.items([bravo]);
    await app.open();
    const page = app.page;
    await startNew(page, "Password");
    await page.locator("#form-title").fill("Quick Save");
    // The password is required on create: the browser's check stops the save.
    await page.locator("#form-title").press("Control+s");
    expect(app.calls("save_item")).toHaveLength(0);
    await expect(page.locator("#form-password")).toBeFocused();
    await page.locator("#form-password").fill("pw");
    await page.locator("#form-password").press("Control+s");
    await expect(toast(page)).toHaveText("Item saved.");
    expect(app.calls("save_item")).toHaveLength(1);
  });

  test("a title of blanks keeps Save disabled; Enter sends nothing", async ({ app, seed }) => {
    await seed.items([bravo]);
    await app.open();
    const page = app.page;
    await startNew(page, "Contact");
    await expect(saveButton(page)).toBeDisabled();
    await page.locator("#form-title").fill("   ");
    await expect(saveButton(page)).toBeDisabled();
    await page.locator("#form-title").press("Enter");
    await page.locator("#form-title").press("Control+s");
    await page.locator("#form-title").fill(" Dana ");
    await expect(saveButton(page)).toBeEnabled();
    expect(app.calls("save_item")).toHaveLength(0);
  });

  test("an e-mail without an address form is stopped by the browser", async ({ app, seed }) => {
    await seed.items([bravo]);
    await app.open();
    const page = app.page;
    await startNew(page, "Contact");
    await page.locator("#form-title").fill("Eve");
    await page.locator("#form-email").fill("eve@");
    await saveButton(page).click();
    await expect(page.locator("#form-email")).toBeFocused();
    expect(app.calls("save_item")).toHaveLength(0);
  });

  test("a refusal shows the back end's message and keeps every value; the next save clears it", async ({ app, seed, host }) => {
    await seed.items([bravo]);
    await app.open();
    const page = app.page;
    await startNew(page, "Bank Account");
    await page.locator("#form-title").fill("Savings");
    await fieldControl(page, "Bank Name").fill("River Bank");
    await fieldControl(page, "Account Number").fill("12 34 56");
    await fieldControl(page, "Account Holder").fill("x".repeat(10_001));
    await saveButton(page).click();
    await expect(banner(page)).toHaveText("Account Holder exceeds maximum length of 10000 characters.");
    await expect(banner(page)).toHaveAttribute("role", "alert");
    await expect(fieldControl(page, "Account Number")).toHaveValue("12 34 56");
    await expect(page.locator("#form-title")).toHaveValue("Savings");
    expect(await host.call("list_items")).toHaveLength(1);

    await fieldControl(page, "Account Holder").fill("Ada Lovelace");
    await expect(banner(page)).toHaveCount(1);
    await saveAndWait(page);
    await expect(page.locator(".detail-pane .detail-heading")).toHaveText("Savings");
  });

  test("a save the page cannot complete shows the fallback text", async ({ app, seed }) => {
    await seed.items([bravo]);
    await app.open();
    const page = app.page;
    app.answer("save_item", { err: { code: "Io", message: "" } });
    await startNew(page, "Contact");
    await page.locator("#form-title").fill("Frank");
    await saveButton(page).click();
    await expect(banner(page)).toHaveText("Failed to save item.");
    await expect(page.locator("#form-title")).toHaveValue("Frank");
  });
});

test.describe("bad input", () => {
  const astral = "😀"; // two UTF-16 units, one character for the back end

  // Values typed into capped inputs: the browser stops at the cap in UTF-16 units.
  const capped: { name: string; selector: string; typed: string; kept: string }[] = [
    { name: "title at 200", selector: "#form-title", typed: "t".repeat(200), kept: "t".repeat(200) },
    { name: "title one over", selector: "#form-title", typed: "t".repeat(201), kept: "t".repeat(200) },
    { name: "title of astral characters at 200 units", selector: "#form-title", typed: astral.repeat(100), kept: astral.repeat(100) },
    { name: "username one over", selector: "#form-username", typed: "u".repeat(201), kept: "u".repeat(200) },
    { name: "website one over", selector: "#form-url", typed: "w".repeat(2049), kept: "w".repeat(2048) },
    { name: "notes one over", selector: "#form-notes", typed: "n".repeat(20_001), kept: "n".repeat(20_000) },
  ];

  for (const c of capped) {
    test(`a login's ${c.name} is stored as the browser kept it`, async ({ app, seed, host }) => {
      await seed.items([bravo]);
      await app.open();
      const page = app.page;
      await startNew(page, "Password");
      await page.locator("#form-title").fill("Limits");
      await page.locator("#form-password").fill("pw");
      await page.locator(c.selector).fill(c.typed);
      await expect(page.locator(c.selector)).toHaveValue(c.kept);
      await saveAndWait(page);
      const id = (await host.call<{ id: string; title: string }[]>("list_items")).find((item) => item.title !== "Bravo Cloud")!.id;
      const stored = await host.call<Record<string, unknown>>("get_item", { id });
      const key = { "#form-title": "title", "#form-username": "username", "#form-url": "url", "#form-notes": "notes" }[c.selector]!;
      expect(stored[key]).toBe(c.kept);
    });
  }

  // Field values have no cap in the page: the back end's limit decides, counted in characters.
  const fields: { name: string; kind: string; value: string; refusal: string | null }[] = [
    { name: "a text value at 10000", kind: "Single-line Text", value: "v".repeat(10_000), refusal: null },
    { name: "a text value one over", kind: "Single-line Text", value: "v".repeat(10_001), refusal: "Extra exceeds maximum length of 10000 characters." },
    { name: "10000 astral characters (20000 units)", kind: "Secret (Masked)", value: astral.repeat(10_000), refusal: null },
    { name: "10001 astral characters", kind: "Secret (Masked)", value: astral.repeat(10_001), refusal: "Extra exceeds maximum length of 10000 characters." },
    { name: "a long secret at 50000", kind: "Multi-line Secret", value: "s".repeat(50_000), refusal: null },
    { name: "a long text one over", kind: "Multi-line Text", value: "s".repeat(50_001), refusal: "Extra exceeds maximum length of 50000 characters." },
  ];

  for (const c of fields) {
    test(`a custom field with ${c.name}`, async ({ app, seed, host }) => {
      await seed.items([bravo]);
      await app.open();
      const page = app.page;
      await startNew(page, "Custom Secret");
      await page.locator("#form-title").fill("Field Limits");
      await addCustomField(page, "Extra", c.kind);
      await page.locator("#field-extra").fill(c.value);
      await saveButton(page).click();
      if (c.refusal === null) {
        await expect(toast(page)).toHaveText("Item saved.");
        const id = (await host.call<{ id: string; title: string }[]>("list_items")).find((item) => item.title === "Field Limits")!.id;
        const hidden = c.kind.includes("Secret");
        const stored = hidden
          ? await host.call("reveal_field", { id, field: "extra" })
          : (await host.call<ItemDetail & { kind: "secret" }>("get_item", { id })).fields[0].value;
        expect(stored).toBe(c.value);
      } else {
        await expect(banner(page)).toHaveText(c.refusal);
        expect(await host.call("list_items")).toHaveLength(1);
      }
    });
  }

  const labels: { name: string; label: string; refusal: string | null }[] = [
    { name: "a label whose key has 64 units", label: "k".repeat(64), refusal: null },
    { name: "a label whose key has 65 units", label: "k".repeat(65), refusal: "Field key exceeds maximum length of 64 characters." },
    { name: "33 astral characters: 66 key units but 33 characters of label", label: astral.repeat(33), refusal: "Field key exceeds maximum length of 64 characters." },
  ];

  for (const c of labels) {
    test(`a custom field with ${c.name}`, async ({ app, seed, host }) => {
      await seed.items([bravo]);
      await app.open();
      const page = app.page;
      await startNew(page, "Custom Secret");
      await page.locator("#form-title").fill("Label Limits");
      await addCustomField(page, c.label);
      await saveButton(page).click();
      if (c.refusal === null) {
        await expect(toast(page)).toHaveText("Item saved.");
        const id = (await host.call<{ id: string; title: string }[]>("list_items")).find((item) => item.title === "Label Limits")!.id;
        const stored = await host.call<ItemDetail & { kind: "secret" }>("get_item", { id });
        expect(stored.fields.map((field) => [field.key, field.label])).toStrictEqual([[c.label, c.label]]);
      } else {
        await expect(banner(page)).toHaveText(c.refusal);
        expect(await host.call("list_items")).toHaveLength(1);
      }
    });
  }

  const totp: { name: string; input: string; refusal: string }[] = [
    { name: "a key with a character outside Base32", input: "not base32!", refusal: "Invalid TOTP secret: Invalid Base32 secret: Invalid Base32 character '!'" },
    { name: "a URI whose secret holds the digit 1", input: "otpauth://totp/x?secret=1111", refusal: "Invalid Base32 secret: Invalid Base32 character '1'" },
  ];

  for (const c of totp) {
    test(`a TOTP input refused by the back end: ${c.name}`, async ({ app, seed, host }) => {
      await seed.items([alpha]);
      await app.open();
      const page = app.page;
      await editItem(page, "Alpha Mail");
      await page.locator("#form-totp").fill(c.input);
      await saveButton(page).click();
      await expect(banner(page)).toHaveText(c.refusal);
      await expect(page.locator("#form-totp")).toHaveValue(c.input);
      const id = await idOf(host, "Alpha Mail");
      expect((await host.call<ItemDetail & { kind: "password" }>("get_item", { id })).totp_issuer).toBe("Example");
    });
  }
});

// A save or a delete's reload held back while the user makes the next move: when it lands, the
// move the user made meanwhile goes ahead, and the row the user chose since stands.
test.describe("a reply that lands under the user's next move", () => {
  const shownHeading = (page: Page) => page.locator(".detail-pane .detail-heading");

  /** Bravo Cloud renamed in the form and saved with Ctrl+S, its reply held by the returned gate. */
  async function saveHeld(app: App, seed: Seed) {
    await seed.items([alpha, bravo, carol]);
    await app.open();
    const page = app.page;
    await editItem(page, "Bravo Cloud");
    await page.locator("#form-title").fill("Bravo Renamed");
    const gate = app.gate("save_item");
    await page.locator("#form-title").press("Control+s");
    await expect.poll(() => gate.count()).toBe(1);
    return { page, gate };
  }

  for (const [card, form] of [["Contact", "New contact"], ["Password", "New password"]]) {
    test(`a ${card} card under the question opens its form once the save lands`, async ({ app, seed }) => {
      const { page, gate } = await saveHeld(app, seed);
      await page.keyboard.press("Control+n");
      await chooseCard(page, card);
      await expect(discardDialog(page)).toBeVisible();
      gate.close();
      await expect(toast(page)).toHaveText("Item saved.");
      await expect(page.locator("h2.detail-heading")).toHaveText(form);
      await expect(page.locator("#form-title")).toHaveValue("");
      await expect(discardDialog(page)).toHaveCount(0);
      await expect(row(page, "Bravo Renamed")).toHaveAttribute("aria-selected", "true");
    });
  }

  const chosen: { name: string; move: (page: Page) => Promise<void> }[] = [
    {
      name: "Esc, Discard and a click on Carol",
      move: async (page) => {
        await page.keyboard.press("Escape");
        await discardDialog(page).getByRole("button", { name: "Discard" }).click();
        await row(page, "Carol Jones").click();
      },
    },
    {
      name: "a click on Carol, Discard and the next row's key",
      move: async (page) => {
        await row(page, "Carol Jones").click();
        await discardDialog(page).getByRole("button", { name: "Discard" }).click();
        await expect(row(page, "Bravo Cloud")).toHaveAttribute("aria-selected", "true");
        await page.keyboard.press("ArrowDown");
      },
    },
  ];
  for (const c of chosen) {
    test(`${c.name} while the save is on its way: Carol stays`, async ({ app, seed }) => {
      const { page, gate } = await saveHeld(app, seed);
      await c.move(page);
      await expect(shownHeading(page)).toHaveText("Carol Jones");
      gate.close();
      await expect(toast(page)).toHaveText("Item saved.");
      await expect(row(page, "Bravo Renamed")).toHaveAttribute("aria-selected", "false");
      await expect(row(page, "Carol Jones")).toHaveAttribute("aria-selected", "true");
      await expect(shownHeading(page)).toHaveText("Carol Jones");
    });
  }

  for (const typed of [false, true]) {
    test(`a form opened on Carol while a delete's reload is on its way stays${typed ? " with its changes, unquestioned" : ""}`, async ({ app, seed }) => {
      await seed.items([alpha, bravo, carol]);
      await app.open();
      const page = app.page;
      await openItem(page, "Bravo Cloud");
      const gate = app.gate("list_items");
      await page.getByRole("button", { name: "Delete item" }).click();
      await page.getByRole("dialog", { name: "Delete Item" }).getByRole("button", { name: "Delete", exact: true }).click();
      await expect(toast(page)).toHaveText("Item deleted.");
      await expect.poll(() => gate.count()).toBe(1);
      await openItem(page, "Carol Jones");
      await page.keyboard.press("e");
      await expect(page.locator("#form-title")).toHaveValue("Carol Jones");
      if (typed) await page.locator("#form-company").fill("Acme");
      gate.close();
      await expect(row(page, "Bravo Cloud")).toHaveCount(0);
      await expect(page.locator("h2.detail-heading")).toHaveText("Edit contact");
      await expect(page.locator("#form-company")).toHaveValue(typed ? "Acme" : "");
      await expect(discardDialog(page)).toHaveCount(0);
      await expect(row(page, "Carol Jones")).toHaveAttribute("aria-selected", "true");
    });
  }

  test("a detail whose fetch failed after a save opens nothing; Edit fetches it again", async ({ app, seed }) => {
    await seed.items([alpha, bravo]);
    await app.open();
    const page = app.page;
    await editItem(page, "Bravo Cloud");
    await page.locator("#form-title").fill("Bravo Renamed");
    app.answer("get_item", { err: { code: "Io", message: "The disk could not be read." } });
    await saveButton(page).click();
    await expect(toast(page)).toHaveText("The disk could not be read.");
    await expect(row(page, "Bravo Renamed")).toHaveAttribute("aria-selected", "true");
    await expect(shownHeading(page)).toHaveText("Bravo Cloud");
    // E fetches the item again; that fetch fails too.
    app.answer("get_item", { err: { code: "Io", message: "Still unreadable." } });
    await page.keyboard.press("e");
    await expect(editor(page)).toHaveCount(0);
    await expect(toast(page)).toHaveText("Still unreadable.");
    await expect(shownHeading(page)).toHaveText("Bravo Cloud");

    app.answer("get_item", undefined);
    const edit = page.locator(".detail-pane").getByRole("button", { name: "Edit", exact: true });
    await edit.click();
    await expect(shownHeading(page)).toHaveText("Bravo Renamed");
    await expect(editor(page)).toHaveCount(0);
    await edit.click();
    await expect(page.locator("#form-title")).toHaveValue("Bravo Renamed");
  });
});
