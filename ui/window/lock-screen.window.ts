// The lock screen in the real window with the real back end: create, lock, a wrong and a right
// password, and the screen's pictures in both themes and both sizes.
import { existsSync } from "node:fs";
import path from "node:path";
import { test, expect, Keys } from "./driver";

const PASSWORD = "Window test passphrase 1";
const ACK = "I understand that if I lose my master password, my data cannot be recovered by anyone.";

test("create a vault, lock it, unlock it", async ({ win }) => {
  await win.field("Master password (min 12 chars)");
  await win.shot("lock-create");

  await win.fill("Master password (min 12 chars)", PASSWORD);
  await win.fill("Confirm master password", "something else entirely");
  await win.click("checkbox", ACK);
  await win.click("button", "Create Vault");
  expect(await (await win.waitFor(".lock-form .error-banner")).text()).toBe("Passwords do not match.");
  await win.shot("lock-create-error");

  await win.fill("Confirm master password", PASSWORD);
  await win.click("button", "Create Vault");
  await win.text("Vault Created Successfully");
  expect(existsSync(win.dataDir)).toBe(true);
  await win.shot("lock-created");

  await win.click("button", "Enter Vault");
  await win.click("button", "Lock");
  const unlock = await win.field("Master password");
  await win.shot("lock-unlock");

  await unlock.type("not the password" + Keys.Enter);
  expect(await (await win.waitFor(".lock-form .error-banner")).text()).toBe("Wrong password, or the file is damaged.");
  expect(await unlock.property("value")).toBe("");
  await win.shot("lock-unlock-error");

  await unlock.type(PASSWORD + Keys.Enter);
  await win.button("Lock");
  await win.gone("field", "Master password");
  expect(path.basename(win.dataDir)).toBe("com.tarvokseal.vault");
});
