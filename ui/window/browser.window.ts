// The item browser in the real window: a seeded vault browsed and searched, a password copied
// (what another program then sees on the clipboard, with the password-manager hint, is read
// with clipboard_peek), a value revealed and hidden, and items deleted down to the empty
// vault; screenshots of the list, the detail pane and the empty vault in both themes and sizes.
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { ItemInput, ItemSummary } from "../src/lib/api/types";
import { frameFaults, stopWatchingFrames, watchFrames, type Frame, type Watched } from "../e2e/frame-watch";
import { seededLogins } from "../e2e/seed-data";
import { test, expect, Keys, waitUntil, type WindowApp } from "./driver";
import { seedVaultFolder } from "./seeded-vault";

const here = path.dirname(fileURLToPath(import.meta.url));
const PEEK = process.env.VAULT_CLIPBOARD_PEEK ?? path.resolve(here, "../../build/default/tests/platform_linux/clipboard_peek");

const PASSWORD = "Browser window passphrase 1";
const BANK_PASSWORD = "Quartz-Meadow-Lantern-42!";

const ITEMS: ItemInput[] = [
  { kind: "password", title: "Bluebird Bank", username: "amara.okafor", password: BANK_PASSWORD, url: "https://bluebird-bank.example.com/login", notes: "Branch: Harbor Street\nCard reader in the desk drawer." },
  { kind: "password", title: "Northwind Mail", username: "amara.okafor@northwind.example", password: "Velvet-Harbor-Quartz-Meadow-7" },
  { kind: "password", title: "Harbor Cloud Storage", username: "amara", password: "Harbor-Cloud-Storage-2024!" },
  { kind: "password", title: "Pinecone Code Hosting", username: "aokafor", password: "Pinecone-Code-Hosting-88" },
  { kind: "contact", name: "Sofia Rossi", email: "sofia.rossi@example.org", phone: "+39 06 5550 1234", company: "Rossi & Figli" },
  { kind: "contact", name: "Lukas Brandt", phone: "+49 30 5550 8870" },
  {
    kind: "secret",
    title: "Travel Visa Card",
    template: "payment-card",
    fields: [
      { key: "cardholder", label: "Cardholder Name", kind: "text", value: "Amara Okafor" },
      { key: "card_number", label: "Card Number", kind: "secret", value: "4111 1111 1111 4242" },
      { key: "expiry", label: "Expiry Date", kind: "text", value: "09/29" },
    ],
  },
  {
    kind: "secret",
    title: "Home Wi-Fi",
    template: "wifi-network",
    fields: [
      { key: "ssid", label: "Network Name (SSID)", kind: "text", value: "Okafor-Home-5G" },
      { key: "password", label: "Password", kind: "secret", value: "lantern-river-93" },
    ],
  },
];

const seedVault = (dataDir: string, inputs: ItemInput[] = ITEMS) => seedVaultFolder(dataDir, PASSWORD, inputs);

function peekClipboard(): Record<string, string> {
  const out = execFileSync(PEEK, { encoding: "utf8", timeout: 10_000 });
  return Object.fromEntries(out.trim().split("\n").map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]));
}

const textOf = (win: WindowApp, css: string) =>
  win.exec<string>(`return document.querySelector(arguments[0])?.textContent ?? "";`, css);
const rowTitles = (win: WindowApp) =>
  win.exec<string[]>(`return [...document.querySelectorAll(".item-row:not([hidden]) .item-title")].map((t) => t.textContent);`);

async function shown(win: WindowApp, title: string) {
  await waitUntil(async () => (await textOf(win, ".detail-heading")) === title, { message: `${title} shown` });
}

async function openItem(win: WindowApp, items: ItemSummary[], title: string) {
  const id = items.find((item) => item.title === title)!.id;
  await (await win.waitFor(`.item-row[data-id="${id}"]`)).click();
  await shown(win, title);
}

test("browse, search, copy, reveal and delete in a seeded vault", async ({ win }) => {
  test.setTimeout(300_000);
  await win.field("Master password (min 12 chars)");
  const items = await seedVault(win.dataDir);
  await win.exec("location.reload();");
  await (await win.field("Master password", { timeout: 20_000 })).type(PASSWORD + Keys.Enter);
  await win.button("Lock", { timeout: 20_000 });

  // Browse: the first item is selected and shown; the list keeps the back end's order.
  await shown(win, "Bluebird Bank");
  expect(await rowTitles(win)).toEqual(items.map((item) => item.title));
  expect(await win.exec<string[]>(`return [...document.querySelectorAll('[role="tab"]')].map((t) => t.textContent.replace(/\\s+/g, " ").trim());`)).toEqual([
    "All (8)",
    "Passwords (4)",
    "Contacts (2)",
    "Secrets (2)",
  ]);
  await win.shot("browser");

  // Search narrows at once; the counts stay; the cleared search brings every row back.
  const search = await win.field("Search vault");
  await search.type("harbor");
  await waitUntil(async () => (await rowTitles(win)).join() === "Harbor Cloud Storage", { message: "narrowed to one row" });
  expect(await textOf(win, '[role="tab"]')).toContain("(8)");
  await win.shot("browser-search");
  await win.click("button", "Clear search");
  await waitUntil(async () => (await rowTitles(win)).length === 8, { message: "every row back" });

  // Copy the password: another program sees it, with the password-manager hint.
  await win.click("button", "Copy Password");
  await win.text("password copied to clipboard.");
  const seen = peekClipboard();
  expect(seen.text).toBe(BANK_PASSWORD);
  expect(seen.hint).toBe("secret");
  // The seconds left depend on how busy the machine is; the page clock tests pin them exactly.
  expect(await textOf(win, ".secret-field-row .countdown-text")).toMatch(/^Copied · ([1-9]|1[0-9]|20)s$/);

  // Reveal and hide.
  await win.click("button", "Reveal value");
  await waitUntil(async () => (await textOf(win, ".revealed-text")) === BANK_PASSWORD, { message: "password revealed" });
  await win.shot("detail-revealed");
  await win.click("button", "Hide value");
  await waitUntil(async () => (await textOf(win, ".masked-text")) === "••••••••••••", { message: "password hidden" });
  await win.shot("detail");

  await openItem(win, items, "Sofia Rossi");
  await win.shot("detail-contact");
  await openItem(win, items, "Travel Visa Card");
  await win.shot("detail-secret");

  // Delete every item through the confirmation: the list follows, then the empty vault.
  for (let left = items.length; left > 0; left--) {
    await win.click("button", "Delete item");
    await win.text("Are you sure you want to delete this item? This action cannot be undone.");
    if (left === items.length) {
      await win.shot("delete-confirm");
      // The focus starts on the first button, Tab and Shift+Tab wrap inside the dialog, and
      // Esc gives the focus back to the button that opened it.
      await waitUntil(async () => (await win.focused()).name === "Cancel", { message: "Cancel focused" });
      for (const [keys, name] of [[[Keys.Tab], "Delete"], [[Keys.Tab], "Cancel"], [[Keys.Shift, Keys.Tab], "Delete"], [[Keys.Shift, Keys.Tab], "Cancel"]] as const) {
        await win.chord(...keys);
        expect(await win.focused()).toEqual({ name, dialog: "Delete Item" });
      }
      await win.chord(Keys.Escape);
      await win.gone("dialog", "Delete Item");
      expect(await win.focused()).toEqual({ name: "Delete item", dialog: null });
      await win.click("button", "Delete item");
      await win.text("Are you sure you want to delete this item? This action cannot be undone.");
    }
    await win.click("button", "Delete");
    await waitUntil(async () => (await rowTitles(win)).length === left - 1, { message: `${left - 1} rows left` });
    // The first row is selected in the deleted one's place; its detail answers a moment later.
    if (left > 1) await shown(win, (await rowTitles(win))[0]);
  }
  await win.text("Your vault is empty");
  expect(await textOf(win, ".list-empty")).toBe("No items in vault");
  await win.shot("empty-vault");
});

// The engine that ships lays out a row that comes near the screen in the frame that paints it:
// the row the user found keeps its place through every frame of the list growing back.
test("a cleared search keeps the row found where it stood, in every frame", async ({ win }) => {
  test.setTimeout(300_000);
  await win.field("Master password (min 12 chars)");
  const items = await seedVault(win.dataDir, seededLogins(2000));
  await win.exec("location.reload();");
  await (await win.field("Master password", { timeout: 20_000 })).type(PASSWORD + Keys.Enter);
  const count = (css: string) => win.exec<number>(`return document.querySelectorAll(arguments[0]).length;`, css);
  await waitUntil(async () => (await count(".item-row")) === items.length, { timeout: 60_000, message: "every row built" });
  // "Orbit Travel Rewards 01…", far down the list.
  await (await win.field("Search vault")).type("rewards 01");
  const matches = items.filter((item) => item.title.includes("Rewards 01"));
  await waitUntil(async () => (await count(".item-row:not([hidden])")) === matches.length, { message: "narrowed" });
  await (await win.waitFor(`.item-row[data-id="${matches[2].id}"]`)).click();
  await shown(win, matches[2].title);

  const watched = await win.exec<Watched>(`return (${watchFrames.toString()})(arguments[0]);`, "click");
  await win.click("button", "Clear search");
  // A loaded machine stretches the build's steps, and the watch reads every frame's rows.
  await waitUntil(async () => (await count(".item-row:not([hidden])")) === items.length, { timeout: 180_000, message: "every row back" });
  await win.frames(5);
  const seen = await win.exec<Frame[]>(`return (${stopWatchingFrames.toString()})();`);
  expect(frameFaults(seen, items.map((item) => item.id), watched, new Map(items.map((item) => [item.id, item.title])))).toEqual([]);
});
