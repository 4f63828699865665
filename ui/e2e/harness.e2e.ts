// The harness itself: the bridge on the page is the shell's, events overtake the replies they
// came with, gates reorder replies, answers stand in for the host, and a dead host leaves no
// call waiting.
import { test, expect, DEFAULT_PASSWORD } from "./fixtures";

test("the page's bridge is the shell's frozen object", async ({ app }) => {
  await app.open();
  const shape = await app.page.evaluate(() => {
    const bridge = window.__TARVOKSEAL__!;
    return {
      frozen: Object.isFrozen(bridge),
      keys: Object.keys(bridge).sort(),
      replaceable: Object.getOwnPropertyDescriptor(window, "__TARVOKSEAL__")?.writable,
    };
  });
  expect(shape).toEqual({ frozen: true, keys: ["invoke", "subscribe", "unsubscribe"], replaceable: false });
});

test("vault://locked reaches the page before the reply of the call that ended the session", async ({ app, host, seed }) => {
  await seed.create();
  await app.open();
  await app.page.evaluate(async () => {
    const order: string[] = [];
    (window as unknown as { order: string[] }).order = order;
    await window.__TARVOKSEAL__!.subscribe("vault://locked", () => order.push("event"));
  });
  await host.advance(24 * 3600);
  const order = await app.page.evaluate(async () => {
    const order = (window as unknown as { order: string[] }).order;
    await window.__TARVOKSEAL__!.invoke("list_items", {}).catch((error: { code: string }) => order.push(`reply ${error.code}`));
    return order;
  });
  expect(order).toEqual(["event", "reply Locked"]);
});

test("a gate releases replies in the order the test chooses", async ({ app, seed }) => {
  await seed.create();
  await app.open();
  const gate = app.gate("generate_password");
  const order = app.page.evaluate(async () => {
    const seen: number[] = [];
    const options = { length: 20, upper: true, lower: true, digits: true, symbols: false };
    await Promise.all(
      [0, 1, 2].map((n) => window.__TARVOKSEAL__!.invoke("generate_password", { options }).then(() => seen.push(n))),
    );
    return seen;
  });
  await expect.poll(() => gate.count()).toBe(3);
  gate.release(2);
  gate.release(0);
  gate.release(1);
  expect(await order).toEqual([2, 0, 1]);
  expect(app.calls("generate_password")).toHaveLength(3);
});

test("an answer stands in for the host, and a dead host leaves no call waiting", async ({ app, host }) => {
  await app.open();
  app.answer("unlock", { err: "Plain text failure." });
  const failure = await app.page.evaluate(() => window.__TARVOKSEAL__!.invoke("unlock", { password: "x" }).catch((e: unknown) => e));
  expect(failure).toBe("Plain text failure.");
  app.answer("unlock", undefined);
  await host.kill();
  const gone = await app.page.evaluate(() => window.__TARVOKSEAL__!.invoke("vault_status", {}).catch((e: unknown) => e));
  expect(gone).toBe("The shell gave no answer.");
  expect(app.calls("unlock")).toEqual([{ cmd: "unlock", args: { password: "x" } }]);
});

test("seeded items are the host's own, locked when asked", async ({ host, seed }) => {
  const items = await seed.items(
    [
      { kind: "contact", name: "Ada Example", email: "ada@example.com" },
      { kind: "password", title: "Mail", username: "ada", password: "pw" },
    ],
    { locked: true },
  );
  expect(items.map((item) => item.title).sort()).toEqual(["Ada Example", "Mail"]);
  expect(await host.call("vault_status")).toEqual({ exists: true, unlocked: false });
  await host.call("unlock", { password: DEFAULT_PASSWORD });
  await expect(host.call("host.seed", { items: [{ kind: "password", title: "", username: "u" }] })).rejects.toBe(
    "item 0: Password is required on create.",
  );
  expect(await host.call("list_items")).toHaveLength(2);
});
