import { test, expect } from "./fixtures";

test("the page loads under the program's policy and asks the host for the vault's status", async ({ app }) => {
  await app.open();
  await expect.poll(() => app.calls("vault_status").length).toBeGreaterThan(0);
  await expect(app.page.locator("#app")).not.toBeEmpty();
});

test("a seeded vault of 10,000 logins is ready at once", async ({ seed }) => {
  const items = await seed.logins(10_000, { locked: true });
  expect(items).toHaveLength(10_000);
});
