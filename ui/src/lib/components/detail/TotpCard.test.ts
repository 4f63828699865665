import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/svelte";
import TotpCard from "./TotpCard.svelte";
import { setBridge } from "../../api/bridge";
import { tick } from "svelte";
import { ScriptedBridge } from "../../../test-support/scripted-bridge";

// Promise reactions and Svelte's updates, without the (faked) timers.
async function settle() {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  await tick();
}

const reply = (code: string, remaining_seconds: number) => ({ code, remaining_seconds, period: 30 });

function mount(bridge: ScriptedBridge, props: Record<string, unknown>) {
  setBridge(bridge);
  return render(TotpCard, { props: { itemId: "a", onnotify: vi.fn(), ...props } });
}

describe("TotpCard timers and requests", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    setBridge(null);
  });

  it("without a setting: no request and no timer", async () => {
    const bridge = new ScriptedBridge();
    mount(bridge, { hasTotp: false });
    await settle();
    expect(bridge.sent("generate_totp_code")).toEqual([]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("one 1 Hz timer and one request per period; a failed one retries each tick at 1 s", async () => {
    const bridge = new ScriptedBridge().answer("generate_totp_code", reply("123456", 3));
    mount(bridge, { hasTotp: true });
    await settle();
    expect(screen.getByLabelText("Current code")).toHaveTextContent("123 456");
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(bridge.sent("generate_totp_code")).toHaveLength(1);
    bridge.fail("generate_totp_code", { code: "Locked", message: "Vault is locked." });
    await vi.advanceTimersByTimeAsync(1000);
    expect(bridge.sent("generate_totp_code")).toHaveLength(2);
    expect(screen.getByLabelText("Current code")).toHaveTextContent("--- ---");
    await vi.advanceTimersByTimeAsync(2000);
    expect(bridge.sent("generate_totp_code")).toHaveLength(4);
    bridge.answer("generate_totp_code", reply("654321", 30));
    await vi.advanceTimersByTimeAsync(1000);
    await vi.advanceTimersByTimeAsync(29_000);
    expect(bridge.sent("generate_totp_code")).toHaveLength(5);
    expect(vi.getTimerCount()).toBe(1);
  });

  it("a reload of the same item restarts with one request at once; removal stops the timer", async () => {
    const bridge = new ScriptedBridge().answer("generate_totp_code", reply("123456", 20));
    const view = mount(bridge, { hasTotp: true, revision: 1 });
    await settle();
    await view.rerender({ itemId: "a", hasTotp: true, revision: 2, onnotify: vi.fn() });
    await settle();
    expect(bridge.sent("generate_totp_code")).toHaveLength(2);
    expect(vi.getTimerCount()).toBe(1);
    await view.rerender({ itemId: "a", hasTotp: false, revision: 3, onnotify: vi.fn() });
    expect(vi.getTimerCount()).toBe(0);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("drops a reply that a change of item superseded", async () => {
    const bridge = new ScriptedBridge();
    const view = mount(bridge, { hasTotp: true });
    await view.rerender({ itemId: "b", hasTotp: true, onnotify: vi.fn() });
    const [first, second] = bridge.pending("generate_totp_code");
    second.resolve(reply("222222", 20));
    first.resolve(reply("111111", 20));
    await settle();
    expect(screen.getByLabelText("Current code")).toHaveTextContent("222 222");
  });
});
