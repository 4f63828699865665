import { afterEach, describe, expect, it } from "vitest";
import { setBridge } from "./bridge";
import { invokeCommand, UNEXPECTED_ERROR_MESSAGE } from "./invoke";
import { FakeBridge } from "../../test-support/fake-bridge";

afterEach(() => setBridge(null));

function failWith(failure: unknown): Promise<unknown> {
  setBridge(new FakeBridge().reject("get_item", failure));
  return invokeCommand("get_item", { id: "x" }).then(
    () => {
      throw new Error("expected a rejection");
    },
    (error: unknown) => error,
  );
}

describe("invokeCommand", () => {
  it("answers the back end's reply unchanged", async () => {
    const reply = { exists: true, unlocked: false, extra: [1, 2] };
    const bridge = new FakeBridge().reply("vault_status", reply);
    setBridge(bridge);
    await expect(invokeCommand("vault_status")).resolves.toBe(reply);
  });

  it("passes the back end's error object through as the same object", async () => {
    const backEnd = { code: "Invalid", message: "Item not found." };
    const error = await failWith(backEnd);
    expect(error).toBe(backEnd);
    expect(error).toEqual({ code: "Invalid", message: "Item not found." });
  });

  it("keeps an object with both properties whatever they hold", async () => {
    const odd = { code: 42, message: null, more: true };
    expect(await failWith(odd)).toBe(odd);
  });

  it.each([
    ["a malformed argument (the shell's text)", "invalid args `id` for command `get_item`: missing field", "invalid args `id` for command `get_item`: missing field"],
    ["a page-permission refusal", "operation not allowed on window main", "operation not allowed on window main"],
    ["an empty text", "", ""],
  ])("turns a text failure into code Io: %s", async (_name, failure, message) => {
    expect(await failWith(failure)).toEqual({ code: "Io", message });
  });

  it.each([
    ["a script engine Error (message but no code)", new TypeError("x is not a function")],
    ["an object with a code but no message", { code: "Invalid" }],
    ["an object with a message but no code", { message: "Item not found." }],
    ["no value at all", undefined],
    ["null", null],
    ["a number", 7],
    ["a boolean", false],
    ["a list", ["Invalid", "Item not found."]],
  ])("turns anything else into the unexpected error: %s", async (_name, failure) => {
    expect(await failWith(failure)).toEqual({ code: "Io", message: UNEXPECTED_ERROR_MESSAGE });
  });

  it("sends an empty argument object when the command has none", async () => {
    const bridge = new FakeBridge();
    setBridge(bridge);
    await invokeCommand("lock");
    expect(bridge.invoke).toHaveBeenCalledWith("lock", {});
  });

  it("rejects with a text failure when no shell bridge is on the page", async () => {
    await expect(invokeCommand("vault_status")).rejects.toEqual({
      code: "Io",
      message: "The desktop shell is not available.",
    });
  });

  it("lets several calls be outstanding and resolves each with its own reply", async () => {
    const resolvers: ((value: unknown) => void)[] = [];
    setBridge({
      invoke: () => new Promise((resolve) => resolvers.push(resolve)),
      subscribe: () => Promise.resolve(1),
      unsubscribe: () => Promise.resolve(),
    });
    const first = invokeCommand("list_items");
    const second = invokeCommand("get_settings");
    expect(resolvers).toHaveLength(2);
    resolvers[1]("second");
    resolvers[0]("first");
    await expect(second).resolves.toBe("second");
    await expect(first).resolves.toBe("first");
  });
});
