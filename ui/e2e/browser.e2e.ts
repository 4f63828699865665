// The item browser in Chromium against the real host: search and the kind filter, the
// selection and its detail, replies out of order, hostile stored text and bad input.
import { mkdirSync } from "node:fs";
import path from "node:path";
import type { Locator, Page } from "@playwright/test";
import type { ItemInput, ItemSummary } from "../src/lib/api/types";
import { ITEM_NOT_FOUND_MESSAGE } from "../src/lib/failure-text";
import { test, expect, type Seed } from "./fixtures";
import { SOURCE_DIR } from "./page-files";
import { seededLogins } from "./seed-data";

const login = (title: string, username: string, extra: Partial<ItemInput> = {}): ItemInput =>
  ({ kind: "password", title, username, password: `Pw-${title}-81!`, ...extra }) as ItemInput;

const SAMPLE: ItemInput[] = [
  login("Bluebird Bank", "alice.smith", { notes: "the word zanzibar lives only here" } as Partial<ItemInput>),
  login("GitHub", "octo-cat"),
  { kind: "contact", name: "Ada Lovelace", email: "ada@example.org" },
  {
    kind: "secret",
    title: "Visa Card",
    template: "blank",
    fields: [
      { key: "label", label: "Label", kind: "text", value: "travel" },
      { key: "token", label: "Token", kind: "text", value: "quokka" },
    ],
  },
];

const rows = (page: Page) => page.getByRole("listbox", { name: "Vault items" }).getByRole("option");
const titles = (page: Page) => page.locator(".item-row:not([hidden]) .item-title").allTextContents();
const heading = (page: Page) => page.locator(".detail-heading");
const search = (page: Page) => page.getByPlaceholder("Search vault… (Ctrl+K)");
const tabs = (page: Page) => page.getByRole("tab");
const toast = (page: Page) => page.locator(".toast .toast-text");

async function openWith(app: { open(): Promise<void>; page: Page }, seed: Seed, items: ItemInput[]): Promise<ItemSummary[]> {
  const summaries = await seed.items(items);
  await app.open();
  if (summaries.length > 0) await expect(heading(app.page)).toHaveText(summaries[0].title);
  return summaries;
}

test.describe("search and kind filter", () => {
  const ALL = ["Ada Lovelace", "Bluebird Bank", "GitHub", "Visa Card"];
  const CASES: { name: string; filter: string; query: string; shown: string[]; empty?: string }[] = [
    { name: "capitals", filter: "All", query: "BLUEBIRD", shown: ["Bluebird Bank"] },
    { name: "blanks only narrow nothing", filter: "All", query: "   ", shown: ALL },
    { name: "part of a user name", filter: "All", query: "smith", shown: ["Bluebird Bank"] },
    { name: "a word only in notes", filter: "All", query: "zanzibar", shown: [], empty: 'No items matching "zanzibar"' },
    { name: "a word only in a field value", filter: "All", query: "quokka", shown: [], empty: 'No items matching "quokka"' },
    { name: "leading and trailing blanks", filter: "All", query: "  github  ", shown: ["GitHub"] },
    { name: "kind filter with a search", filter: "Passwords", query: "a", shown: ["Bluebird Bank", "GitHub"] },
    { name: "kind filter alone", filter: "Contacts", query: "", shown: ["Ada Lovelace"] },
    { name: "blanks under a filter", filter: "Secrets", query: "  ", shown: ["Visa Card"] },
    { name: "a filter and a search leaving nothing", filter: "Secrets", query: " bank", shown: [], empty: 'No items matching " bank"' },
  ];

  test("narrows by kind and text while the counts stay over all items", async ({ app, seed }) => {
    test.setTimeout(90_000);
    await openWith(app, seed, SAMPLE);
    const page = app.page;
    const counts = ["All (4)", "Passwords (2)", "Contacts (1)", "Secrets (1)"];
    await expect(tabs(page)).toHaveText(counts);
    for (const c of CASES) {
      await page.getByRole("tab", { name: new RegExp(`^${c.filter}`) }).click();
      await search(page).fill(c.query);
      await expect.poll(() => titles(page), c.name).toEqual(c.shown);
      await expect(tabs(page), c.name).toHaveText(counts);
      if (c.empty) await expect(page.locator(".list-empty"), c.name).toHaveText(c.empty, { useInnerText: false });
      // The field keeps the text exactly as typed.
      await expect(search(page)).toHaveValue(c.query);
    }
  });

  test("an empty vault shows its texts in the list and the pane", async ({ app, seed }) => {
    await seed.create();
    await app.open();
    const page = app.page;
    await expect(page.locator(".list-empty")).toHaveText("No items in vault");
    await expect(page.getByRole("heading", { name: "Your vault is empty" })).toBeVisible();
    await expect(tabs(page)).toHaveText(["All (0)", "Passwords (0)", "Contacts (0)", "Secrets (0)"]);
    await page.getByRole("tab", { name: /^Contacts/ }).click();
    await expect(page.locator(".list-empty")).toHaveText("No contacts saved");
  });
});

test.describe("selection", () => {
  test("mount selects the first item; a row hidden by the search keeps its detail", async ({ app, seed }) => {
    await openWith(app, seed, SAMPLE);
    const page = app.page;
    await expect(rows(page).first()).toHaveAttribute("aria-selected", "true");
    await expect(rows(page).first()).toHaveAttribute("tabindex", "0");
    await expect(rows(page).nth(1)).toHaveAttribute("tabindex", "-1");
    await search(page).fill("github");
    await expect(rows(page)).toHaveCount(1);
    await expect(heading(page)).toHaveText("Ada Lovelace");
    await page.getByRole("button", { name: "Clear search" }).click();
    await expect(rows(page)).toHaveCount(4);
    await expect(search(page)).toHaveValue("");
  });

  test("Enter and Space on a focused row select it", async ({ app, seed }) => {
    await openWith(app, seed, SAMPLE);
    const page = app.page;
    await rows(page).nth(1).focus();
    await page.keyboard.press(" ");
    await expect(heading(page)).toHaveText("Bluebird Bank");
    await rows(page).nth(2).focus();
    await page.keyboard.press("Enter");
    await expect(rows(page).nth(2)).toHaveAttribute("aria-selected", "true");
  });

  test("a detail reply overtaken by a later selection is dropped", async ({ app, seed }) => {
    await openWith(app, seed, SAMPLE);
    const page = app.page;
    const gate = app.gate("get_item");
    await rows(page).nth(1).click();
    await rows(page).nth(2).click();
    await expect.poll(() => gate.count()).toBe(2);
    gate.release(1);
    await expect(heading(page)).toHaveText("GitHub");
    gate.release(0);
    await page.waitForTimeout(100);
    await expect(heading(page)).toHaveText("GitHub");
    gate.close();
  });

  test("a failed detail keeps the former one, and copy and delete act on the item shown", async ({ app, seed, host }) => {
    const summaries = await openWith(app, seed, [login("Alpha", "alpha-user"), login("Bravo", "bravo-user")]);
    const page = app.page;
    app.answer("get_item", { err: { code: "Io", message: "The disk could not be read." } });
    await rows(page).nth(1).click();
    await expect(toast(page)).toHaveText("The disk could not be read.");
    await expect(rows(page).nth(1)).toHaveAttribute("aria-selected", "true");
    await expect(heading(page)).toHaveText("Alpha");
    app.answer("get_item", undefined);

    await page.getByRole("button", { name: "Copy Username" }).click();
    await expect(toast(page)).toHaveText("username copied to clipboard.");
    expect((await host.clipboard()).text).toBe("alpha-user");

    await page.getByRole("button", { name: "Delete item" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Delete", exact: true }).click();
    await expect(toast(page)).toHaveText("Item deleted.");
    expect(app.calls("delete_item").map((call) => call.args)).toEqual([{ id: summaries[0].id }]);
    await expect.poll(() => titles(page)).toEqual(["Bravo"]);
  });
});

// Home and End take the list to its own ends: the first row below the list's top padding, the
// last above its bottom padding, with the whole list or a search's matches.
test.describe("Home and End show the list's ends", () => {
  const QUERY = "library";
  const CASES = [
    { name: "Home from the end", query: "", keys: ["End", "Home"] },
    { name: "End from the top", query: "", keys: ["End"] },
    { name: "Home from the end after a search", query: QUERY, keys: ["End", "Home"] },
    { name: "End from the top after a search", query: QUERY, keys: ["End"] },
  ];
  for (const { name, query, keys } of CASES) {
    test(name, async ({ app, seed }) => {
      const all = await openWith(app, seed, seededLogins(300));
      const page = app.page;
      const shown = all.filter((item) => item.title.toLowerCase().includes(query) || item.subtitle.toLowerCase().includes(query));
      if (query !== "") {
        await search(page).fill(query);
        await expect(rows(page)).toHaveCount(shown.length);
      }
      await expect(page.locator(".item-row")).toHaveCount(all.length);
      await page.locator(`.item-row[data-id="${shown[0].id}"]`).click();
      for (const key of keys) {
        await page.keyboard.press(key);
        await expect(heading(page)).toHaveText((key === "Home" ? shown[0] : shown.at(-1)!).title);
      }
      // Once the scroll has stood still for ten frames.
      const scroll = await page.locator(".items-list").evaluate(
        (el) =>
          new Promise<{ top: number; max: number }>((done) => {
            let last = -1;
            let still = 0;
            const look = () => {
              still = el.scrollTop === last ? still + 1 : 0;
              last = el.scrollTop;
              if (still >= 10) done({ top: el.scrollTop, max: el.scrollHeight - el.clientHeight });
              else requestAnimationFrame(look);
            };
            requestAnimationFrame(look);
          }),
      );
      expect(scroll.max, "the list scrolls").toBeGreaterThan(200);
      const end = keys.at(-1) === "Home" ? 0 : scroll.max;
      expect(Math.abs(scroll.top - end), `scrollTop ${scroll.top}, the list's ${keys.at(-1) === "Home" ? "top 0" : `end ${scroll.max}`}`).toBeLessThan(1);
    });
  }
});

test.describe("hostile and bad input", () => {
  const PAYLOADS = ['<img src=x onerror="window.__pwned=1">', "<b>bold</b>", 'say "hi"', "&amp; &lt;"];

  test("stored text and the search text show literally, run nothing and break no policy", async ({ app, seed }) => {
    const items: ItemInput[] = PAYLOADS.flatMap((p, i) => [
      login(`T${i} ${p}`, `U${i} ${p}`, { notes: `N${i} ${p}\n  second line` } as Partial<ItemInput>),
      {
        kind: "secret",
        title: `S${i} ${p}`,
        template: "blank",
        fields: [{ key: `f${i}`, label: `L${i} ${p}`, kind: "text", value: `V${i} ${p}` }],
        notes: `SN${i} ${p}`,
      },
    ]);
    await openWith(app, seed, items);
    const page = app.page;
    for (const [i, p] of PAYLOADS.entries()) {
      await search(page).fill(p);
      await expect(page.locator(".item-row .item-title", { hasText: `T${i} ` })).toHaveText(`T${i} ${p}`);
      await expect(page.locator(".item-row .item-subtitle", { hasText: `U${i} ` })).toHaveText(`U${i} ${p}`);
      await page.locator(".item-row", { hasText: `T${i} ` }).click();
      await expect(heading(page)).toHaveText(`T${i} ${p}`);
      await expect(page.locator(".field-row", { hasText: "Username" }).locator(".field-value")).toHaveText(`U${i} ${p}`);
      await expect(page.locator(".notes-text")).toHaveText(`N${i} ${p}\n  second line`, { useInnerText: true });
      await page.locator(".item-row", { hasText: `S${i} ` }).click();
      await expect(heading(page)).toHaveText(`S${i} ${p}`);
      await expect(page.locator(".field-label").first()).toHaveText(`L${i} ${p}`);
      await expect(page.locator(".field-value").first()).toHaveText(`V${i} ${p}`);
      await search(page).fill(`${p}zz`);
      await expect(page.locator(".list-empty")).toHaveText(`No items matching "${p}zz"`);
    }
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
    await expect(page.locator(".main-layout img, .main-layout b")).toHaveCount(0);
  });

  test("the no-results pane quotes a hostile search as text", async ({ app, seed }) => {
    await seed.items(SAMPLE);
    app.answer("get_item", { err: { code: "Io", message: "No detail today." } });
    await app.open();
    const page = app.page;
    await expect(toast(page)).toHaveText("No detail today.");
    await search(page).fill(PAYLOADS[0]);
    await expect(page.locator(".empty-headline")).toHaveText(`No results for "${PAYLOADS[0]}"`);
    await page.locator(".right-pane").getByRole("button", { name: "Clear search" }).click();
    await expect(search(page)).toHaveValue("");
    await expect(page.locator(".main-layout img")).toHaveCount(0);
  });

  test("10,000 items with 1,000-character titles all render, one line each, and narrow", async ({ app }) => {
    test.setTimeout(180_000);
    const summaries: ItemSummary[] = Array.from({ length: 10_000 }, (_, n) => ({
      id: `id-${n}`,
      kind: "password",
      title: `Title ${String(n).padStart(5, "0")} ` + "long ".repeat(198),
      subtitle: `user${n}@example.com`,
      updated: 0,
    }));
    app.answer("list_items", { ok: summaries });
    app.answer("list_templates", { ok: [] });
    app.answer("vault_status", { ok: { exists: true, unlocked: true } });
    app.answer("get_item", (args) => ({
      ok: { kind: "password", id: args.id, title: summaries[Number(String(args.id).slice(3))].title, username: "u", has_totp: false, created: 0, updated: 0 },
    }));
    await app.page.goto(`${process.env.E2E_PAGE_URL}/index.html`);
    const page = app.page;
    await expect(rows(page)).toHaveCount(10_000, { timeout: 150_000 });
    const first = page.locator(".item-row").first();
    const box = await first.boundingBox();
    expect(box!.height).toBeLessThan(60);
    expect(await first.locator(".item-title").evaluate((el) => el.scrollWidth > el.clientWidth)).toBe(true);
    await expect(page.locator(".top-bar")).toBeVisible();
    await search(page).fill("title 09999 ");
    await expect(rows(page)).toHaveCount(1);
    await expect(tabs(page).first()).toHaveText("All (10000)");
  });

  test("a list of 10,000: every filtered row, arrow keys, Home and End, filter and clear, and the listbox as assistive technology sees it", async ({
    app,
  }) => {
    test.setTimeout(240_000);
    const N = 10_000;
    const summaries: ItemSummary[] = Array.from({ length: N }, (_, n) => ({
      id: `id-${n}`,
      kind: n % 10 === 3 ? "contact" : "password",
      title: `Login ${String(n).padStart(5, "0")}`,
      subtitle: `user${n}@example.com`,
      updated: 0,
    }));
    app.answer("list_items", { ok: summaries });
    app.answer("list_templates", { ok: [] });
    app.answer("vault_status", { ok: { exists: true, unlocked: true } });
    app.answer("get_item", (args) => ({
      ok: { kind: "password", id: args.id, title: summaries[Number(String(args.id).slice(3))].title, username: "u", has_totp: false, created: 0, updated: 0 },
    }));
    await app.page.goto(`${process.env.E2E_PAGE_URL}/index.html`);
    const page = app.page;
    const selected = page.getByRole("option", { selected: true });
    // Options by the browser's own accessibility tree: what a screen reader is given.
    const cdp = await page.context().newCDPSession(page);
    const listboxView = async () => {
      const { nodes } = (await cdp.send("Accessibility.getFullAXTree")) as {
        nodes: { ignored: boolean; role?: { value: string }; name?: { value: string }; properties?: { name: string; value: { value: unknown } }[] }[];
      };
      const shown = nodes.filter((node) => !node.ignored);
      return {
        listboxes: shown.filter((node) => node.role?.value === "listbox").map((node) => node.name?.value),
        options: shown.filter((node) => node.role?.value === "option").map((node) => node.name?.value ?? ""),
        selected: shown
          .filter((node) => node.role?.value === "option" && node.properties?.some((p) => p.name === "selected" && p.value.value === true))
          .map((node) => node.name?.value ?? ""),
      };
    };
    const expectView = async (expected: ItemSummary[], selectedTitle: string | null) => {
      // The whole tree of 10,000 options takes the tool seconds to read.
      await expect
        .poll(async () => {
          const view = await listboxView();
          return {
            listboxes: view.listboxes,
            options: view.options.map((name) => name.slice(0, "Login 00000".length)),
            selected: view.selected.map((name) => name.slice(0, "Login 00000".length)),
          };
        }, { timeout: 60_000 })
        .toEqual({ listboxes: ["Vault items"], options: expected.map((item) => item.title), selected: selectedTitle === null ? [] : [selectedTitle] });
    };

    await expect(rows(page)).toHaveCount(N, { timeout: 150_000 });
    await expect(heading(page)).toHaveText("Login 00000");
    await expectView(summaries, "Login 00000");

    // Keys on the list: each move selects, and the selected row is on screen.
    await page.locator(".item-row").first().focus();
    const moves: [string, string][] = [
      ["ArrowDown", "Login 00001"],
      ["End", "Login 09999"],
      ["ArrowUp", "Login 09998"],
      ["Home", "Login 00000"],
      ["End", "Login 09999"],
    ];
    for (const [key, title] of moves) {
      await page.keyboard.press(key);
      await expect(selected).toHaveCount(1);
      await expect(selected).toContainText(title);
      await expect(selected).toBeInViewport();
      await expect(heading(page)).toHaveText(title);
    }

    // Narrowing: only the matching rows, in order, with the selection kept among them.
    await search(page).fill("login 0999");
    const narrowed = summaries.filter((item) => item.title.startsWith("Login 0999"));
    await expect(rows(page)).toHaveCount(narrowed.length);
    await expect(rows(page)).toHaveText(narrowed.map((item) => new RegExp(`${item.title} ${item.subtitle}`)));
    // The groups of rows without a match leave the column, gaps and all: the first match stands
    // at the top of the list's content, not below a blank of every emptied group's gap.
    const firstTop = await page
      .locator(".item-row:not([hidden])")
      .first()
      .evaluate((row) => {
        const list = row.closest(".items-list")!;
        return row.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop;
      });
    expect(firstTop).toBeLessThan(20);
    await expectView(narrowed, "Login 09999");
    await expect(selected).toBeInViewport();

    // The kind filter on top of the search; then a search that leaves the selection out.
    await tabs(page).filter({ hasText: "Contacts" }).click();
    const contacts = narrowed.filter((item) => item.kind === "contact");
    await expect(rows(page)).toHaveText(contacts.map((item) => new RegExp(`${item.title} ${item.subtitle}`)));
    await expectView(contacts, null);
    await tabs(page).filter({ hasText: "All" }).click();
    await search(page).fill("login 0000");
    const head = summaries.filter((item) => item.title.startsWith("Login 0000"));
    await expect(rows(page)).toHaveCount(head.length);
    await expectView(head, null);
    await page.locator(".item-row:not([hidden])").first().focus();
    await page.keyboard.press("End");
    await expect(selected).toContainText("Login 00009");
    await expect(heading(page)).toHaveText("Login 00009");

    // Clearing brings every row back, the selection still visible.
    await page.getByRole("button", { name: "Clear search" }).click();
    // The hidden rows come back in the build's steps, which a loaded machine stretches.
    await expect(rows(page)).toHaveCount(N, { timeout: 60_000 });
    await expectView(summaries, "Login 00009");
    await expect(selected).toBeInViewport();
    await page.keyboard.press("End");
    await expect(selected).toContainText("Login 09999");
    await expect(selected).toBeInViewport();
  });

  test("a row's lines stand in its middle, between badge and glyph, with a subtitle or none", async ({ app, seed }) => {
    await seed.items([login("Two Lines", "someone"), login("One Line", "")]);
    await app.open();
    for (const [title, lines] of [["Two Lines", 2], ["One Line", 1]] as const) {
      const row = app.page.locator(".item-row", { hasText: title });
      await expect(row.locator(".item-subtitle")).toHaveCount(lines - 1);
      const box = async (selector: string) => (await row.locator(selector).boundingBox()) as NonNullable<Awaited<ReturnType<Locator["boundingBox"]>>>;
      const [badge, glyph, top] = [await box(".monogram"), await box(".item-kind-glyph"), await box(".item-title")];
      const bottom = lines === 2 ? await box(".item-subtitle") : top;
      const centre = badge.y + badge.height / 2;
      expect(Math.abs((top.y + bottom.y + bottom.height) / 2 - centre), `${title}: text centred on the badge`).toBeLessThan(1);
      expect(Math.abs(glyph.y + glyph.height / 2 - centre), `${title}: glyph centred on the badge`).toBeLessThan(1);
      for (const line of [top, bottom]) {
        expect(line.x, `${title}: text after the badge`).toBeCloseTo(badge.x + badge.width + 12, 0);
        expect(line.x + line.width, `${title}: text before the glyph`).toBeCloseTo(glyph.x - 12, 0);
      }
      if (lines === 2) expect(bottom.y, `${title}: subtitle under the title`).toBeCloseTo(top.y + top.height, 0);
    }
  });

  test("titles of combining marks only and right-to-left titles", async ({ app, seed }) => {
    const odd = ["\u0301\u0302\u0303\u0304", "مرحبا بالعالم", "שלום עולם 42"];
    await seed.items(odd.map((title, i) => login(title, `user${i}`)));
    await app.open();
    const page = app.page;
    await expect(rows(page)).toHaveCount(3);
    for (const title of odd) {
      const row = page.locator(".item-row", { hasText: title });
      await expect(row.locator(".item-title")).toHaveText(title);
      await row.click();
      await expect(heading(page)).toHaveText(title);
      const size = await row.locator(".monogram").boundingBox();
      expect(size).toMatchObject({ width: 32, height: 32 });
    }
  });

  test("an item deleted by another request: its next action reports it and the list reloads", async ({ app, seed, host }) => {
    const summaries = await openWith(app, seed, [login("Alpha", "alpha-user"), login("Bravo", "bravo-user")]);
    const page = app.page;
    const gone = summaries[0].id;
    await host.call("delete_item", { id: gone });
    // The page knows the item is gone by this message alone: every command on an id the vault
    // lacks answers with exactly the page's copy of it.
    const notFound = { code: "Invalid", message: ITEM_NOT_FOUND_MESSAGE };
    for (const [cmd, args] of [
      ["get_item", { id: gone }],
      ["copy_field", { id: gone, field: "username" }],
      ["reveal_field", { id: gone, field: "password" }],
      ["generate_totp_code", { id: gone }],
    ] as const) {
      await expect(host.call(cmd, args), cmd).rejects.toEqual(notFound);
    }
    await page.getByRole("button", { name: "Copy Username" }).click();
    await expect(toast(page)).toHaveText(ITEM_NOT_FOUND_MESSAGE);
    await expect.poll(() => titles(page)).toEqual(["Bravo"]);
    await expect(heading(page)).toHaveText("Bravo");
  });
});

test.describe("a reload keeps the list in place", () => {
  const N = 600;
  const list = (page: Page) => page.locator(".items-list");
  const scrollTop = (page: Page) => list(page).evaluate((el) => el.scrollTop);
  const selected = (page: Page) => page.getByRole("option", { selected: true });

  /** Opens N logins and goes to the end of the list with the keyboard; returns the titles in order. */
  async function openAtEnd(app: { open(): Promise<void>; page: Page }, seed: Seed): Promise<string[]> {
    const summaries = await openWith(app, seed, seededLogins(N));
    const page = app.page;
    await expect(rows(page)).toHaveCount(N);
    await rows(page).first().focus();
    await page.keyboard.press("End");
    await expect(heading(page)).toHaveText(summaries[N - 1].title);
    await expect(selected(page)).toBeInViewport();
    expect(await scrollTop(page)).toBeGreaterThan(10_000);
    return summaries.map((item) => item.title);
  }

  // A rename that keeps the row's place keeps the scroll; one that sorts it first brings it into view.
  const RENAMES: { name: string; title: (old: string) => string; keepsScroll: boolean }[] = [
    { name: "keeps its place", title: (old) => `${old} renamed`, keepsScroll: true },
    { name: "sorts first", title: () => "Aaa first of all", keepsScroll: false },
  ];

  for (const c of RENAMES) {
    test(`a save far down the list: the saved row stays in view and every row stays listed (${c.name})`, async ({ app, seed }) => {
      test.setTimeout(90_000);
      const titles = await openAtEnd(app, seed);
      const page = app.page;
      const title = c.title(titles[N - 1]);
      const before = await scrollTop(page);
      const marked = await page.locator(".item-row").nth(N / 2).evaluate((el) => ((el as HTMLElement & { kept?: boolean }).kept = true));
      expect(marked).toBe(true);

      await page.locator(".detail-pane").getByRole("button", { name: "Edit", exact: true }).click();
      await page.locator("#form-title").fill(title);
      await page.locator("form.edit-pane-form").getByRole("button", { name: "Save (Ctrl+S)" }).click();
      // The outcome rather than the toast, which a loaded machine may show too briefly to see.
      await expect(page.locator("form.edit-pane-form")).toHaveCount(0, { timeout: 30_000 });
      await expect(heading(page)).toHaveText(title);
      await expect(selected(page)).toHaveText(new RegExp(title));
      await expect(selected(page)).toBeInViewport();
      await expect(rows(page)).toHaveCount(N);
      // Less than a row: a row off screen may be measured again by its estimated size.
      const rowHeight = await rows(page).first().evaluate((el) => el.getBoundingClientRect().height);
      if (c.keepsScroll) expect(Math.abs((await scrollTop(page)) - before)).toBeLessThan(rowHeight);
      // A row whose id stayed kept its element.
      expect(await page.locator(".item-row").nth(c.keepsScroll ? N / 2 : N / 2 + 1).evaluate((el) => (el as HTMLElement & { kept?: boolean }).kept)).toBe(true);
    });
  }

  test("a list of all-new ids over a list scrolled to its end starts at its top and builds only its first screens at once", async ({ app, seed, host }) => {
    test.setTimeout(120_000);
    const titles = await openAtEnd(app, seed);
    const page = app.page;
    const old = await host.call<ItemSummary[]>("list_items");
    // Another request replaces every item: the page learns of it at its next action on the gone one.
    await host.call("host.seed", { items: titles.map((title, n) => login(`Aaa ${title}`, `new-user-${n}`)) });
    for (const item of old) await host.call("delete_item", { id: item.id });
    await page.evaluate(() => {
      const list = document.querySelector(".items-list") as HTMLElement;
      const w = window as unknown as { firstBuild: { rows: number; pitch: number; view: number } | null };
      w.firstBuild = null;
      const seen = new MutationObserver(() => {
        const rows = [...list.querySelectorAll<HTMLElement>(".item-row")];
        if (!rows.some((row) => row.textContent?.includes("Aaa"))) return;
        w.firstBuild = { rows: rows.length, pitch: rows[0].getBoundingClientRect().height + 4, view: list.clientHeight };
        seen.disconnect();
      });
      seen.observe(list, { childList: true, subtree: true });
    });
    await page.getByRole("button", { name: "Copy Username" }).click();
    await expect(heading(page)).toHaveText(`Aaa ${titles[0]}`, { timeout: 30_000 });
    const first = await page.evaluate(() => (window as unknown as { firstBuild: { rows: number; pitch: number; view: number } }).firstBuild);
    // A few screens, not every row down to the old scroll offset.
    expect(first.rows).toBeLessThanOrEqual(3 * (Math.ceil(first.view / first.pitch) + 1));
    await expect(rows(page)).toHaveCount(N, { timeout: 30_000 });
    expect(await scrollTop(page)).toBe(0);
    await expect(rows(page).first()).toBeInViewport();
  });

  test("a delete far down the list takes the list to its top, where the selection falls", async ({ app, seed }) => {
    test.setTimeout(90_000);
    const titles = await openAtEnd(app, seed);
    const page = app.page;
    for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowUp");
    await expect(heading(page)).toHaveText(titles[N - 6]);

    await page.getByRole("button", { name: "Delete item" }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Delete", exact: true }).click();
    await expect(heading(page)).toHaveText(titles[0], { timeout: 30_000 });
    await expect(rows(page)).toHaveCount(N - 1);
    await expect(page.locator(".item-row", { hasText: titles[N - 6] })).toHaveCount(0);
    expect(await scrollTop(page)).toBe(0);
    await expect(selected(page)).toBeInViewport({ ratio: 1 });
  });
});

// The no-results pane stands only while a detail is missing (its load failed), which the real
// window cannot be brought to; its screenshots come from here, beside the window tier's.
test("screenshots of the no-results pane in both themes and sizes", async ({ app, seed }) => {
  const dir = process.env.VAULT_SCREENS_DIR ?? path.join(SOURCE_DIR, "build/default/screens");
  mkdirSync(dir, { recursive: true });
  await seed.items(SAMPLE);
  app.answer("get_item", { err: { code: "Io", message: "" } });
  await app.open();
  const page = app.page;
  await expect(toast(page)).toHaveText("Failed to load item.");
  await page.locator(".toast-close").click();
  await search(page).fill("zanzibar");
  await expect(page.locator(".empty-headline")).toHaveText('No results for "zanzibar"');
  for (const size of [{ width: 1040, height: 680 }, { width: 720, height: 480 }]) {
    await page.setViewportSize(size);
    for (const theme of ["dark", "light"]) {
      await page.evaluate((t) => document.documentElement.setAttribute("data-theme", t), theme);
      await page.waitForTimeout(400); // the colour transitions settle
      await page.screenshot({ path: path.join(dir, `empty-no-results-${theme}-${size.width}x${size.height}.png`) });
    }
  }
});
