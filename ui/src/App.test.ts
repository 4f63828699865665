import { afterEach, describe, expect, it } from "vitest";
import { flushSync, mount, unmount } from "svelte";
import App from "./App.svelte";
import { setBridge } from "./lib/bridge";
import { FakeBridge } from "./test-support/fake-bridge";

let app: Record<string, unknown> | null = null;

afterEach(() => {
  if (app) unmount(app);
  app = null;
  document.body.innerHTML = "";
  setBridge(null);
});

async function show(bridge: FakeBridge): Promise<string> {
  setBridge(bridge);
  const target = document.createElement("div");
  document.body.append(target);
  app = mount(App, { target });
  await new Promise((resolve) => setTimeout(resolve, 0));
  flushSync();
  return target.textContent ?? "";
}

describe("App", () => {
  it("asks for the vault status and shows it", async () => {
    const bridge = new FakeBridge().reply("vault_status", { exists: true, unlocked: false });
    expect(await show(bridge)).toContain("Vault status: exists yes, unlocked no");
    expect(bridge.calls).toEqual([{ cmd: "vault_status", args: {} }]);
  });

  it("shows the normalised error when the status cannot be had", async () => {
    const bridge = new FakeBridge().reject("vault_status", "command vault_status not found");
    expect(await show(bridge)).toContain("Vault status failed (Io): command vault_status not found");
  });
});
