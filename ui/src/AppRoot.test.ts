import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import "./test-support/dialog-polyfill";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import AppRoot from "./AppRoot.svelte";
import { setBridge } from "./lib/api/bridge";
import { FakeBridge } from "./test-support/fake-bridge";
import { settle } from "./test-support/scripted-bridge";

// Each case mounts whole screens; a busy machine needs more than the default 5 s.
vi.setConfig({ testTimeout: 30_000 });

afterEach(() => {
  setBridge(null);
  vi.restoreAllMocks();
});

/** A back end with a vault in the given state and an empty item list. */
function backEnd(exists: boolean, unlocked: boolean): FakeBridge {
  return new FakeBridge()
    .reply("vault_status", { exists, unlocked })
    .reply("list_items", [])
    .reply("list_templates", [])
    .reply("get_settings", { auto_lock_min: 5, clipboard_clear_s: 30, last_export: null });
}

async function showRoot(bridge: FakeBridge) {
  setBridge(bridge);
  render(AppRoot);
  expect(screen.getByText("Loading Vault…")).toBeInTheDocument();
  await settle();
}

const statusRegion = () => document.querySelector(".sr-only[role=status]")?.textContent;
const toastText = () => document.querySelector(".toast-text")?.textContent ?? null;
const sent = (bridge: FakeBridge, cmd: string) => bridge.calls.filter((call) => call.cmd === cmd).length;

describe("AppRoot", () => {
  it.each([
    ["no vault: the create form", false, false, "Create Vault"],
    ["a locked vault: the unlock form", true, false, "Unlock"],
    ["an open vault (page loaded again): the browser, without a password", true, true, "Lock"],
  ])("shows %s", async (_name, exists, unlocked, button) => {
    await showRoot(backEnd(exists, unlocked));
    expect(screen.getByRole("button", { name: button })).toBeInTheDocument();
  });

  it("a failed status read counts as no vault, silently", async () => {
    await showRoot(new FakeBridge().reject("vault_status", "gone"));
    expect(screen.getByRole("button", { name: "Create Vault" })).toBeInTheDocument();
    expect(toastText()).toBeNull();
  });

  it("the idle lock closes an open dialog, shows the unlock form and keeps its message", async () => {
    const bridge = backEnd(true, true);
    await showRoot(bridge);
    await fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    expect(screen.getByRole("dialog", { name: "Settings" })).toBeInTheDocument();
    bridge.emit("vault://locked", { reason: "idle" });
    await settle();
    expect(screen.getByRole("button", { name: "Unlock" })).toBeInTheDocument();
    expect(screen.queryByRole("dialog", { name: "Settings", hidden: true })).toBeNull();
    expect(toastText()).toBe("Vault locked due to inactivity.");
    expect(statusRegion()).toBe("Vault locked due to inactivity.");
    await fireEvent.click(screen.getByRole("button", { name: "Dismiss message" }));
    expect(toastText()).toBeNull();
    expect(statusRegion()).toBe("Vault locked due to inactivity.");
  });

  it("the Lock button: the event comes first, the reply's message stays", async () => {
    const bridge = backEnd(true, true);
    bridge.reply("lock", {
      then(resolve: (value: null) => void) {
        bridge.emit("vault://locked");
        resolve(null);
      },
    });
    await showRoot(bridge);
    await fireEvent.click(screen.getByRole("button", { name: "Lock" }));
    await settle();
    expect(screen.getByRole("button", { name: "Unlock" })).toBeInTheDocument();
    expect(toastText()).toBe("Vault locked.");
    expect(statusRegion()).toBe("Vault locked.");
  });

  it.each([
    [{ code: "Io", message: "disk gone" }, "disk gone"],
    [{ code: "Io", message: "" }, "Failed to lock."],
  ])("a failed lock (%j) says %s and stays open", async (failure, message) => {
    await showRoot(backEnd(true, true).reject("lock", failure));
    await fireEvent.click(screen.getByRole("button", { name: "Lock" }));
    await settle();
    expect(toastText()).toBe(message);
    expect(screen.getByRole("button", { name: "Lock" })).toBeInTheDocument();
  });

  it.each([
    ["saved", (b: FakeBridge) => b.reply("export_backup", { saved: true }), "Encrypted backup exported."],
    ["cancelled", (b: FakeBridge) => b.reply("export_backup", { saved: false }), null],
    ["failed", (b: FakeBridge) => b.reject("export_backup", { code: "Io", message: "" }), "Export error."],
  ])("export after create, %s: the browser opens, and a later lock shows the unlock form", async (_name, script, message) => {
    const bridge = script(backEnd(false, false).reply("create_vault", null));
    await showRoot(bridge);
    const password = "abcdefghijkl";
    await fireEvent.input(screen.getByLabelText("Master password (min 12 chars)"), { target: { value: password } });
    await fireEvent.input(screen.getByLabelText("Confirm master password"), { target: { value: password } });
    await fireEvent.click(screen.getByRole("checkbox"));
    await fireEvent.click(screen.getByRole("button", { name: "Create Vault" }));
    await settle();
    await fireEvent.click(screen.getByRole("button", { name: "Export a backup" }));
    await settle();
    expect(toastText()).toBe(message);
    expect(screen.getByRole("button", { name: "Lock" })).toBeInTheDocument();
    bridge.emit("vault://locked");
    await settle();
    expect(screen.getByRole("button", { name: "Unlock" })).toBeInTheDocument();
  });

  it("pings activity at most once in 15 s by the monotonic clock, and never on the lock screen", async () => {
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => now);
    const bridge = backEnd(true, false).reply("unlock", null);
    await showRoot(bridge);
    // Presses on the lock screen send nothing.
    for (now of [1000, 20000, 40000]) await fireEvent.keyDown(window, { key: "a" });
    expect(sent(bridge, "activity")).toBe(0);
    await fireEvent.input(screen.getByLabelText("Master password"), { target: { value: "pw" } });
    await fireEvent.click(screen.getByRole("button", { name: "Unlock" }));
    await settle();
    // Press times after opening, and the pings counted after each.
    const steps: [number, "pointer" | "key", number][] = [
      [50000, "pointer", 1], // the first press pings at once
      [55000, "key", 1],
      [65000, "pointer", 1], // 15 s after the ping: not more than 15 s
      [65001, "key", 2], // 15.001 s after the ping
      [75001, "key", 2],
    ];
    for (const [at, kind, pings] of steps) {
      now = at;
      if (kind === "pointer") await fireEvent.pointerDown(document.body);
      else await fireEvent.keyDown(document.body, { key: "ArrowDown" });
      expect(sent(bridge, "activity")).toBe(pings);
    }
  });

  it("ends the subscription and the listeners when removed", async () => {
    const bridge = backEnd(true, true);
    setBridge(bridge);
    const view = render(AppRoot);
    await settle();
    expect(bridge.subscriptionCount).toBe(1);
    view.unmount();
    await settle();
    expect(bridge.subscriptionCount).toBe(0);
    await fireEvent.keyDown(window, { key: "a" });
    expect(sent(bridge, "activity")).toBe(0);
  });

  it("a message raised twice is said twice: the status region empties and takes it back", async () => {
    const bridge = backEnd(true, true);
    await showRoot(bridge);
    const region = document.querySelector(".sr-only[role=status]") as HTMLElement;
    const texts: string[] = [];
    const watch = new MutationObserver(() => texts.push(region.textContent ?? ""));
    watch.observe(region, { childList: true, characterData: true, subtree: true });
    bridge.emit("vault://locked", { reason: "idle" });
    await settle();
    bridge.emit("vault://locked", { reason: "idle" });
    await vi.waitFor(() =>
      expect(texts.filter((text, at) => text !== texts[at - 1])).toEqual([
        "Vault locked due to inactivity.",
        "",
        "Vault locked due to inactivity.",
      ]),
    );
    watch.disconnect();
    expect(toastText()).toBe("Vault locked due to inactivity.");
  });
});
