// The password generator in the login editor: one request per trigger, stale replies dropped,
// the chips' rule, the keys it takes and the ones it leaves to the form.
import type { Page } from "@playwright/test";
import { test, expect, type App } from "./fixtures";
import { discardDialog, editor, startNew } from "./editor-steps";

const bravo = { kind: "password" as const, title: "Bravo Cloud", username: "bob", password: "Bravo-Pass-2!" };

const popover = (page: Page) => page.getByRole("dialog", { name: "Password Generator" });
const preview = (page: Page) => popover(page).locator(".preview-text");
const slider = (page: Page) => popover(page).locator(".range-slider");
const chip = (page: Page, label: string) => popover(page).getByRole("button", { name: label, exact: true });

type Options = { length: number; upper: boolean; lower: boolean; digits: boolean; symbols: boolean };
const sentOptions = (app: App) => app.calls("generate_password").map((call) => call.args.options as Options);

async function openGenerator(app: App): Promise<Page> {
  await app.open();
  const page = app.page;
  await startNew(page, "Password");
  await editor(page).getByRole("button", { name: "Generate" }).click();
  await expect(popover(page)).toBeVisible();
  return page;
}

test("opening asks once with length 20 and every class, and shows the reply", async ({ app, seed }) => {
  await seed.items([bravo]);
  const gate = app.gate("generate_password");
  const page = await openGenerator(app);
  await expect.poll(() => gate.count()).toBe(1);
  await expect(preview(page)).toHaveText("");
  await expect(popover(page).getByRole("button", { name: "Regenerate password" })).toBeDisabled();
  await expect(popover(page).locator(".regen-btn svg")).toHaveClass(/spin/);
  gate.releaseAll();
  await expect(preview(page)).toHaveText(/^.{20}$/);
  await expect(popover(page).getByRole("button", { name: "Regenerate password" })).toBeEnabled();
  expect(sentOptions(app)).toStrictEqual([{ length: 20, upper: true, lower: true, digits: true, symbols: true }]);
  await expect(popover(page).locator(".slider-label .tabular")).toHaveText("20");
  await expect(popover(page).locator(".chip")).toHaveText(["A–Z", "a–z", "0–9", "!@#$"]);
  for (const label of ["A–Z", "a–z", "0–9", "!@#$"]) await expect(chip(page, label)).toHaveAttribute("aria-pressed", "true");
});

test("moving the slider from 20 to 24 sends 21, 22, 23 and 24 as whole numbers", async ({ app, seed }) => {
  await seed.items([bravo]);
  const page = await openGenerator(app);
  await expect(preview(page)).toHaveText(/^.{20}$/);
  await slider(page).focus();
  for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowRight");
  await expect(preview(page)).toHaveText(/^.{24}$/);
  const lengths = sentOptions(app).map((options) => options.length);
  expect(lengths).toStrictEqual([20, 21, 22, 23, 24]);
  expect(lengths.every((length) => Number.isInteger(length))).toBe(true);
  await expect(popover(page).locator(".slider-label .tabular")).toHaveText("24");
});

test("replies arriving in reverse order leave the latest request's password", async ({ app, seed }) => {
  await seed.items([bravo]);
  let n = 0;
  app.answer("generate_password", () => ({ ok: `reply-of-request-${++n}` }));
  const page = await openGenerator(app);
  await expect(preview(page)).toHaveText("reply-of-request-1");
  const gate = app.gate("generate_password");
  await slider(page).focus();
  for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowRight");
  await expect.poll(() => gate.count()).toBe(3);
  gate.release(2);
  await expect(preview(page)).toHaveText("reply-of-request-4");
  gate.release(1);
  gate.release(0);
  await expect.poll(() => gate.pending()).toBe(0);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await expect(preview(page)).toHaveText("reply-of-request-4");
});

test("a failed request leaves the preview as it was", async ({ app, seed }) => {
  await seed.items([bravo]);
  const page = await openGenerator(app);
  await expect(preview(page)).toHaveText(/^.{20}$/);
  const before = await preview(page).textContent();
  app.answer("generate_password", { err: { code: "Invalid", message: "At least one character class must be selected." } });
  await popover(page).getByRole("button", { name: "Regenerate password" }).click();
  await expect.poll(() => app.calls("generate_password").length).toBe(2);
  await expect(popover(page).getByRole("button", { name: "Regenerate password" })).toBeEnabled();
  await expect(preview(page)).toHaveText(before!);
});

const chipCases: { name: string; off: string[]; sent: Partial<Options>; active: string[] }[] = [
  { name: "switching off the last class, a–z, turns a–z back on", off: ["A–Z", "0–9", "!@#$", "a–z"], sent: { upper: false, lower: true, digits: false, symbols: false }, active: ["a–z"] },
  { name: "switching off 0–9 when it is the only class gives small letters", off: ["A–Z", "a–z", "!@#$", "0–9"], sent: { upper: false, lower: true, digits: false, symbols: false }, active: ["a–z"] },
  { name: "switching off the symbols keeps the other three", off: ["!@#$"], sent: { upper: true, lower: true, digits: true, symbols: false }, active: ["A–Z", "a–z", "0–9"] },
];

for (const c of chipCases) {
  test(c.name, async ({ app, seed }) => {
    await seed.items([bravo]);
    const page = await openGenerator(app);
    for (const label of c.off) await chip(page, label).click();
    await expect.poll(() => app.calls("generate_password").length).toBe(1 + c.off.length);
    expect(sentOptions(app).at(-1)).toStrictEqual({ length: 20, ...c.sent });
    for (const label of ["A–Z", "a–z", "0–9", "!@#$"]) {
      await expect(chip(page, label)).toHaveAttribute("aria-pressed", String(c.active.includes(label)));
    }
  });
}

test("R regenerates only outside text fields; typing Router into the title gives Router", async ({ app, seed }) => {
  await seed.items([bravo]);
  const page = await openGenerator(app);
  await expect.poll(() => app.calls("generate_password").length).toBe(1);
  await page.locator("#form-title").pressSequentially("Router");
  await expect(page.locator("#form-title")).toHaveValue("Router");
  await page.locator("#form-password").pressSequentially("rR");
  await expect(page.locator("#form-password")).toHaveValue("rR");
  expect(app.calls("generate_password")).toHaveLength(1);

  // On a chip (a button), R asks for a new password; with Ctrl it does not.
  await chip(page, "A–Z").focus();
  await page.keyboard.press("r");
  await page.keyboard.press("Shift+R");
  await expect.poll(() => app.calls("generate_password").length).toBe(3);
  await page.keyboard.press("Alt+r");
  expect(app.calls("generate_password")).toHaveLength(3);
});

test("Use password fills the field, makes the form dirty and closes the popover", async ({ app, seed }) => {
  await seed.items([bravo]);
  app.answer("generate_password", { ok: "Generated-Pass-123!" });
  const page = await openGenerator(app);
  await expect(preview(page)).toHaveText("Generated-Pass-123!");
  await popover(page).getByRole("button", { name: "Use password" }).click();
  await expect(popover(page)).toHaveCount(0);
  await expect(page.locator("#form-password")).toHaveValue("Generated-Pass-123!");
  await editor(page).getByRole("button", { name: "Cancel" }).click();
  await expect(discardDialog(page)).toBeVisible();
});

test("the slider and chips change no value of the form", async ({ app, seed }) => {
  await seed.items([bravo]);
  const page = await openGenerator(app);
  await slider(page).focus();
  await page.keyboard.press("ArrowLeft");
  await chip(page, "!@#$").click();
  await popover(page).getByRole("button", { name: "Cancel" }).click();
  await expect(popover(page)).toHaveCount(0);
  await editor(page).getByRole("button", { name: "Cancel" }).click();
  await expect(discardDialog(page)).toHaveCount(0);
  await expect(editor(page)).toHaveCount(0);
});

test("Esc closes only the popover, wherever the focus is; reopening starts from the defaults", async ({ app, seed }) => {
  await seed.items([bravo]);
  const page = await openGenerator(app);
  await slider(page).focus();
  await page.keyboard.press("End");
  await chip(page, "0–9").click();
  await page.locator("#form-title").fill("Keep me");
  await page.locator("#form-title").press("Escape");
  await expect(popover(page)).toHaveCount(0);
  await expect(editor(page)).toBeVisible();
  await expect(discardDialog(page)).toHaveCount(0);
  await expect(page.locator("#form-title")).toHaveValue("Keep me");

  const before = app.calls("generate_password").length;
  await editor(page).getByRole("button", { name: "Generate" }).click();
  await expect.poll(() => app.calls("generate_password").length).toBe(before + 1);
  expect(sentOptions(app).at(-1)).toStrictEqual({ length: 20, upper: true, lower: true, digits: true, symbols: true });
  await expect(popover(page).locator(".slider-label .tabular")).toHaveText("20");
});

test("Use password before the first reply hands over an empty text", async ({ app, seed }) => {
  await seed.items([bravo]);
  const gate = app.gate("generate_password");
  const page = await openGenerator(app);
  await page.locator("#form-password").fill("typed");
  await popover(page).getByRole("button", { name: "Use password" }).click();
  await expect(page.locator("#form-password")).toHaveValue("");
  gate.releaseAll();
});
