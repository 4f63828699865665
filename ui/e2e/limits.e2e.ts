// The page's limits against the back end's, through the real host: every capped text member of
// every kind saved at its limit and typed one over, every custom field kind at its limit and one
// over, an astral character at the limit, and the counts; then every allowed setting and one
// outside each, a new vault's settings, the generator's length range, a TOTP setting's default
// period and the master password's minimum. The cases come from the kinds' tables and
// limits.ts, so a figure changed on one side alone fails here.
import type { GeneratorConfig, ItemDetail, ItemKind, ItemSummary, Settings, TotpCode, TotpUriInfo } from "../src/lib/api/types";
import { buildItemInput, emptyEditorValues, type EditorValues } from "../src/lib/items/item-input";
import { FIELD_KINDS, formKey, textMembersOf, type TextMember } from "../src/lib/items/item-kinds";
import {
  AUTO_LOCK_MINUTES,
  CLIPBOARD_CLEAR_SECONDS,
  DEFAULT_SETTINGS,
  DEFAULT_TOTP_PERIOD_SECONDS,
  FIELD_KEY_MAX_CHARS,
  FIELD_LABEL_MAX_CHARS,
  GENERATOR_MAX_LENGTH,
  GENERATOR_MIN_LENGTH,
  MAX_ITEMS,
  MAX_SECRET_FIELDS,
  MIN_MASTER_PASSWORD_CHARS,
  shortMasterPasswordMessage,
} from "../src/lib/limits";
import { DEFAULT_PASSWORD, test, expect, type Host } from "./fixtures";
import {
  addCustomField,
  banner,
  discardDialog,
  editItem,
  editor,
  saveAndWait,
  saveButton,
  startNew,
} from "./editor-steps";
import { seededLogins } from "./seed-data";

type Capped = TextMember & { limit: number };

/** Two UTF-16 units, one Unicode scalar value. */
const ASTRAL = "😀";
const DOMAIN = "@example.org";

/** The New Item card of each kind, and the name each member has in the back end's messages. */
const CARD: Record<ItemKind, string> = { password: "Password", contact: "Contact", secret: "Custom Secret" };
const BACK_END_LABEL: Readonly<Record<string, string>> = {
  title: "Title",
  username: "Username",
  password: "Password",
  url: "URL",
  notes: "Notes",
  name: "Name",
  email: "Email",
  phone: "Phone",
  company: "Company",
};

const tooLong = (label: string, limit: number) => ({
  code: "Invalid",
  message: `${label} exceeds maximum length of ${limit} characters.`,
});

/** The back end's refusal of a member one over its limit; a new member needs its name above. */
function memberTooLong(member: Capped) {
  const label = BACK_END_LABEL[member.name];
  if (label === undefined) throw new Error(`no back-end label for the member "${member.name}": add it to BACK_END_LABEL`);
  return tooLong(label, member.limit);
}

const capped = (kind: ItemKind) => textMembersOf(kind).filter((member): member is Capped => member.limit !== undefined);

/** `length` characters, told apart by kind and member (the list finds items by title); an e-mail in address form. */
function textOf(kind: ItemKind, member: TextMember, length: number): string {
  const body = kind[0] + member.name[0].repeat(length - 1);
  return member.input === "email" ? body.slice(0, length - DOMAIN.length) + DOMAIN : body;
}

/** A typed value as the page's maxlength keeps it: its first `limit` UTF-16 units. */
const keptByPage = (member: Capped, typed: string) => typed.slice(0, member.limit);

async function idOfKind(host: Host, kind: ItemKind): Promise<string> {
  const items = await host.call<ItemSummary[]>("list_items");
  return items.find((item) => item.kind === kind)!.id;
}

async function storedText(host: Host, id: string, member: TextMember): Promise<unknown> {
  if (member.masked) return host.call("reveal_field", { id, field: member.name });
  return (await host.call<Record<string, unknown>>("get_item", { id }))[member.name];
}

/** save_item's input for the stored item with these texts, built as the page builds it. */
function inputWith(kind: ItemKind, id: string, texts: Partial<EditorValues>) {
  return buildItemInput({ ...emptyEditorValues(), kind, id, ...texts });
}

test("every member at its limit is stored, and one over is held back by the page or refused by the back end", async ({
  app,
  seed,
  host,
}) => {
  test.setTimeout(240_000);
  await seed.create();
  await app.open();
  const page = app.page;

  for (const kind of ["password", "contact", "secret"] as const) {
    const members = capped(kind);
    const atLimit = (member: Capped) => textOf(kind, member, member.limit);
    const atLimitTexts = Object.fromEntries(members.map((member) => [formKey(member), atLimit(member)]));

    await test.step(`${kind}: typed one over, the page keeps each member at its limit; the back end stores it`, async () => {
      await startNew(page, CARD[kind]);
      for (const member of members) {
        const control = page.locator(`#form-${formKey(member)}`);
        await expect(control, member.name).toHaveAttribute("maxlength", String(member.limit));
        await control.fill(`${atLimit(member)}z`);
        await expect(control, member.name).toHaveValue(atLimit(member));
      }
      await saveAndWait(page);
      const id = await idOfKind(host, kind);
      for (const member of members) expect(await storedText(host, id, member), member.name).toBe(atLimit(member));
    });

    await test.step(`${kind}: one over sent to the back end is refused with its message`, async () => {
      const id = await idOfKind(host, kind);
      for (const member of members) {
        const input = inputWith(kind, id, { ...atLimitTexts, [formKey(member)]: `${atLimit(member)}z` });
        await expect(host.call("save_item", { item: input }), member.name).rejects.toEqual(memberTooLong(member));
      }
    });

    await test.step(`${kind}: an astral character at the back end's limit is one unit over the page's`, async () => {
      // limit scalar values, limit + 1 UTF-16 units: the page cuts the last unit, the back end takes it whole.
      const astral = (member: Capped) => ASTRAL + textOf(kind, member, member.limit - 1);
      const id = await idOfKind(host, kind);
      await editItem(page, (await host.call<ItemSummary[]>("list_items")).find((item) => item.id === id)!.title);
      for (const member of members) {
        const control = page.locator(`#form-${formKey(member)}`);
        await control.fill(astral(member));
        await expect(control, member.name).toHaveValue(keptByPage(member, astral(member)));
      }
      await editor(page).getByRole("button", { name: "Cancel" }).click();
      await discardDialog(page).getByRole("button", { name: "Discard" }).click();
      const texts = Object.fromEntries(members.map((member) => [formKey(member), astral(member)]));
      await host.call("save_item", { item: inputWith(kind, id, texts) });
      for (const member of members) expect(await storedText(host, id, member), member.name).toBe(astral(member));
      // The page learns of the host's saves on its next load.
      await page.reload();
    });
  }

  const secretId = await idOfKind(host, "secret");
  const secretTitle = (await host.call<ItemDetail & { kind: "secret" }>("get_item", { id: secretId })).title;
  const offered = (Object.keys(FIELD_KINDS) as (keyof typeof FIELD_KINDS)[]).filter(
    (kind) => FIELD_KINDS[kind].menu !== undefined && FIELD_KINDS[kind].control !== "date",
  );
  const fieldLabel = (kind: string) => `Limit ${kind}`;
  const fieldKey = (kind: string) => `limit_${kind.replace("-", "_")}`;
  const fieldValue = (kind: keyof typeof FIELD_KINDS, length: number) => kind[0].repeat(length);

  await test.step("custom fields: the page caps no value; at the limit stored, one over refused by the back end", async () => {
    await editItem(page, secretTitle);
    for (const kind of offered) {
      await addCustomField(page, fieldLabel(kind), FIELD_KINDS[kind].menu);
      await page.locator(`#field-${fieldKey(kind)}`).fill(fieldValue(kind, FIELD_KINDS[kind].limit));
    }
    await saveAndWait(page);
    const stored = await host.call<ItemDetail & { kind: "secret" }>("get_item", { id: secretId });
    for (const kind of offered) {
      const field = stored.fields.find((entry) => entry.key === fieldKey(kind))!;
      const value = FIELD_KINDS[kind].masked
        ? await host.call("reveal_field", { id: secretId, field: field.key })
        : field.value;
      expect(value, kind).toBe(fieldValue(kind, FIELD_KINDS[kind].limit));
    }

    await editItem(page, secretTitle);
    for (const kind of offered) {
      const control = page.locator(`#field-${fieldKey(kind)}`);
      await expect(control, kind).not.toHaveAttribute("maxlength");
      const over = fieldValue(kind, FIELD_KINDS[kind].limit + 1);
      await control.fill(over);
      await expect(control, kind).toHaveValue(over);
      await saveButton(page).click();
      await expect(banner(page), kind).toHaveText(tooLong(fieldLabel(kind), FIELD_KINDS[kind].limit).message);
      // Back to its limit, so the next kind's refusal is the next one found.
      await control.fill(fieldValue(kind, FIELD_KINDS[kind].limit));
    }

    // An astral character at the limit: the page passes all its units, the back end takes it.
    const text = page.locator(`#field-${fieldKey("text")}`);
    const astral = ASTRAL + fieldValue("text", FIELD_KINDS.text.limit - 1);
    await text.fill(astral);
    await expect(text).toHaveValue(astral);
    await saveAndWait(page);
    const after = await host.call<ItemDetail & { kind: "secret" }>("get_item", { id: secretId });
    expect(after.fields.find((field) => field.key === fieldKey("text"))!.value).toBe(astral);
  });

  await test.step("a field's key at its limit is stored, one over refused; its label's limit only the back end reaches", async () => {
    await editItem(page, secretTitle);
    await addCustomField(page, "k".repeat(FIELD_KEY_MAX_CHARS));
    await saveAndWait(page);
    let stored = await host.call<ItemDetail & { kind: "secret" }>("get_item", { id: secretId });
    expect(stored.fields.at(-1)).toMatchObject({ key: "k".repeat(FIELD_KEY_MAX_CHARS), label: "k".repeat(FIELD_KEY_MAX_CHARS) });

    await editItem(page, secretTitle);
    await addCustomField(page, "q".repeat(FIELD_KEY_MAX_CHARS + 1));
    await saveButton(page).click();
    await expect(banner(page)).toHaveText(tooLong("Field key", FIELD_KEY_MAX_CHARS).message);
    await editor(page).getByRole("button", { name: "Cancel" }).click();
    await discardDialog(page).getByRole("button", { name: "Discard" }).click();

    // The key has a character per unit of the label, so a label past the key's limit is refused
    // for its key first: the label's own limit is reached through the host alone.
    const withLabel = (label: string) => ({
      kind: "secret",
      id: secretId,
      title: secretTitle,
      template: "blank",
      fields: [{ key: "label_limit", label, kind: "text", value: "v" }],
    });
    await host.call("save_item", { item: withLabel("l".repeat(FIELD_LABEL_MAX_CHARS)) });
    stored = await host.call<ItemDetail & { kind: "secret" }>("get_item", { id: secretId });
    expect(stored.fields.map((field) => field.label)).toStrictEqual(["l".repeat(FIELD_LABEL_MAX_CHARS)]);
    await expect(host.call("save_item", { item: withLabel("l".repeat(FIELD_LABEL_MAX_CHARS + 1)) })).rejects.toEqual(
      tooLong("Field label", FIELD_LABEL_MAX_CHARS),
    );
    await page.reload();
  });

  await test.step("the field count: the page offers no field past the limit, the back end refuses one", async () => {
    const fields = (count: number) =>
      Array.from({ length: count }, (_, n) => ({ key: `f${n}`, label: `F${n}`, kind: "text", value: "v" }));
    const item = (count: number) => ({ kind: "secret", id: secretId, title: secretTitle, template: "blank", fields: fields(count) });
    await host.call("save_item", { item: item(MAX_SECRET_FIELDS - 1) });
    await editItem(page, secretTitle);
    await addCustomField(page, "Last One");
    await expect(editor(page).locator(".field-label-bar")).toHaveCount(MAX_SECRET_FIELDS);
    await expect(editor(page).getByRole("button", { name: "Add Custom Field" })).toHaveCount(0);
    await saveAndWait(page);
    await expect(host.call("save_item", { item: item(MAX_SECRET_FIELDS + 1) })).rejects.toEqual({
      code: "Invalid",
      message: `A secret can have at most ${MAX_SECRET_FIELDS} fields.`,
    });
  });

  await test.step("the item count: a new item past the limit is refused by the back end", async () => {
    const count = (await host.call<ItemSummary[]>("list_items")).length;
    await host.call("host.seed", { items: seededLogins(MAX_ITEMS - count) });
    await startNew(page, "Contact");
    await page.locator("#form-title").fill("One Too Many");
    await saveButton(page).click();
    await expect(banner(page)).toHaveText(`Vault exceeds ${MAX_ITEMS.toLocaleString("en-US")} items limit.`);
    expect(await host.call<ItemSummary[]>("list_items")).toHaveLength(MAX_ITEMS);
  });
});

/** "auto_lock_min must be 1, 5, 15, 30, or 60.", as the back end words a refused setting. */
function notAllowed(name: keyof Settings, allowed: readonly number[]) {
  const listed = allowed.length > 1 ? `${allowed.slice(0, -1).join(", ")}, or ${allowed.at(-1)}` : `${allowed[0]}`;
  return { code: "Invalid", message: `${name} must be ${listed}.` };
}

test("the settings' values, a new vault's settings, the generator's range, the default TOTP period and the master password's minimum", async ({
  seed,
  host,
}) => {
  await seed.create();

  await test.step("a new vault has the page's default settings", async () => {
    expect(await host.call<Settings>("get_settings")).toStrictEqual(DEFAULT_SETTINGS);
  });

  const settingCases: [keyof Settings, readonly number[]][] = [
    ["auto_lock_min", AUTO_LOCK_MINUTES],
    ["clipboard_clear_s", CLIPBOARD_CLEAR_SECONDS],
  ];
  for (const [name, allowed] of settingCases) {
    await test.step(`${name}: every value the page offers is stored, one past the greatest refused`, async () => {
      for (const value of allowed) {
        const settings = { ...DEFAULT_SETTINGS, [name]: value };
        await host.call("set_settings", { settings });
        expect(await host.call<Settings>("get_settings"), `${name} ${value}`).toStrictEqual(settings);
      }
      const before = await host.call<Settings>("get_settings");
      const outside = { ...DEFAULT_SETTINGS, [name]: allowed.at(-1)! + 1 };
      await expect(host.call("set_settings", { settings: outside })).rejects.toEqual(notAllowed(name, allowed));
      expect(await host.call<Settings>("get_settings")).toStrictEqual(before);
    });
  }

  await test.step("the generator makes its least and greatest length and refuses one past each", async () => {
    const options = (length: number): GeneratorConfig => ({ length, upper: true, lower: true, digits: true, symbols: true });
    for (const length of [GENERATOR_MIN_LENGTH, GENERATOR_MAX_LENGTH]) {
      const password = await host.call<string>("generate_password", { options: options(length) });
      expect([...password], `length ${length}`).toHaveLength(length);
    }
    const outOfRange = {
      code: "Invalid",
      message: `Password length must be between ${GENERATOR_MIN_LENGTH} and ${GENERATOR_MAX_LENGTH} characters.`,
    };
    for (const length of [GENERATOR_MIN_LENGTH - 1, GENERATOR_MAX_LENGTH + 1]) {
      await expect(host.call("generate_password", { options: options(length) }), `length ${length}`).rejects.toEqual(outOfRange);
    }
  });

  await test.step("a TOTP setting that names no period runs at the page's default period", async () => {
    const secret = "JBSWY3DPEHPK3PXP";
    const info = await host.call<TotpUriInfo>("parse_totp_uri", { uri: `otpauth://totp/Example:alice?secret=${secret}` });
    expect(info).toMatchObject({ valid: true, period: DEFAULT_TOTP_PERIOD_SECONDS });
    const [item] = await seed.items(seededLogins(1));
    await host.call("set_totp", { id: item.id, uriOrSecret: secret });
    const code = await host.call<TotpCode>("generate_totp_code", { id: item.id });
    expect(code.period).toBe(DEFAULT_TOTP_PERIOD_SECONDS);
  });

  await test.step("a new master password one short of the minimum is refused, at the minimum taken", async () => {
    const short = "s".repeat(MIN_MASTER_PASSWORD_CHARS - 1);
    await expect(host.call("change_password", { current: DEFAULT_PASSWORD, next: short })).rejects.toEqual({
      code: "Invalid",
      message: shortMasterPasswordMessage("New master password"),
    });
    await host.call("change_password", { current: DEFAULT_PASSWORD, next: "m".repeat(MIN_MASTER_PASSWORD_CHARS) });
  });
});
