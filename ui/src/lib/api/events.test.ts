import { afterEach, describe, expect, it, vi } from "vitest";
import { setBridge } from "./bridge";
import { listen } from "./events";
import { FakeBridge } from "../../test-support/fake-bridge";

afterEach(() => setBridge(null));

describe("listen", () => {
  it("delivers each event of that name until unsubscribed", async () => {
    const bridge = new FakeBridge();
    setBridge(bridge);
    const handler = vi.fn();
    const unsubscribe = await listen("vault://locked", handler);

    bridge.emit("vault://locked", null);
    bridge.emit("something://else", 1);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith(null);

    await unsubscribe();
    expect(bridge.unsubscribe).toHaveBeenCalledWith("vault://locked", 1);
    bridge.emit("vault://locked", null);
    expect(handler).toHaveBeenCalledTimes(1);
  });

  it("binds the unsubscribe to its own subscription and ends it only once", async () => {
    const bridge = new FakeBridge();
    setBridge(bridge);
    const first = await listen("vault://locked", () => {});
    const second = await listen("vault://locked", () => {});
    await second();
    await second();
    expect(bridge.unsubscribe).toHaveBeenCalledTimes(1);
    expect(bridge.unsubscribe).toHaveBeenCalledWith("vault://locked", 2);
    expect(bridge.subscriptionCount).toBe(1);
    await first();
    expect(bridge.subscriptionCount).toBe(0);
  });

  it("rejects when the shell refuses the subscription", async () => {
    const bridge = new FakeBridge();
    bridge.subscribe.mockImplementationOnce(() => Promise.reject("event.listen not allowed"));
    setBridge(bridge);
    await expect(listen("vault://locked", () => {})).rejects.toBe("event.listen not allowed");
  });
});
