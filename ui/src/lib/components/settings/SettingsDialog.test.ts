import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import "../../../test-support/dialog-polyfill";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import SettingsDialog from "./SettingsDialog.svelte";
import { setBridge } from "../../api/bridge";
import { ScriptedBridge, settle } from "../../../test-support/scripted-bridge";

afterEach(() => setBridge(null));

const STORED = { auto_lock_min: 15, clipboard_clear_s: 30, last_export: 1_700_000_000_000 };

function mount(bridge: ScriptedBridge) {
  setBridge(bridge);
  const props = { open: true, onclose: vi.fn(), onreloadvault: vi.fn(async () => {}), onnotify: vi.fn() };
  const view = render(SettingsDialog, props);
  return { ...props, view, reopen: () => view.rerender({ ...props, open: false }).then(() => view.rerender({ ...props, open: true })) };
}

const chip = (name: string) => screen.getByRole("button", { name });

describe("SettingsDialog chips", () => {
  it("stay inert until this opening's settings arrive, then send all three keys", async () => {
    const bridge = new ScriptedBridge();
    mount(bridge);
    expect(chip("15m")).toBeDisabled();
    await fireEvent.click(chip("15m"));
    expect(bridge.sent("set_settings")).toEqual([]);
    bridge.pending("get_settings")[0].resolve(STORED);
    await settle();
    expect(chip("15m")).toHaveClass("is-active");
    expect(chip("30s")).toHaveClass("is-active");
    await fireEvent.click(chip("60m"));
    expect(chip("60m")).toHaveClass("is-active");
    await settle();
    expect(bridge.sent("set_settings")).toEqual([{ settings: { ...STORED, auto_lock_min: 60 } }]);
  });

  it("send one write at a time, the second click's values after the first answer", async () => {
    const bridge = new ScriptedBridge().answer("get_settings", STORED);
    mount(bridge);
    await settle();
    await fireEvent.click(chip("1m"));
    await fireEvent.click(chip("90s"));
    await settle();
    expect(bridge.sent("set_settings")).toHaveLength(1);
    bridge.pending("set_settings")[0].resolve(null);
    await settle();
    expect(bridge.sent("set_settings")).toEqual([
      { settings: { ...STORED, auto_lock_min: 1 } },
      { settings: { ...STORED, auto_lock_min: 1, clipboard_clear_s: 90 } },
    ]);
  });

  it("keep the new highlight when a write fails, with the back end's message or the fallback", async () => {
    const bridge = new ScriptedBridge().answer("get_settings", STORED);
    const { onnotify } = mount(bridge);
    await settle();
    await fireEvent.click(chip("5m"));
    bridge.pending("set_settings")[0].reject({ code: "Locked", message: "Vault is locked." });
    await settle();
    await fireEvent.click(chip("10s"));
    bridge.pending("set_settings")[0].reject({ code: "Io", message: "" });
    await settle();
    expect(onnotify.mock.calls).toEqual([
      ["error", "Vault is locked."],
      ["error", "Failed to save settings."],
    ]);
    expect(chip("5m")).toHaveClass("is-active");
    expect(chip("10s")).toHaveClass("is-active");
  });
});

describe("SettingsDialog export", () => {
  it("lets no chip write overtake the export's own time", async () => {
    let reads = 0;
    const bridge = new ScriptedBridge().answer("get_settings", () =>
      ++reads === 1 ? STORED : { ...STORED, last_export: 1_800_000_000_000 },
    );
    mount(bridge);
    await settle();
    await fireEvent.click(screen.getByRole("button", { name: "Export encrypted backup…" }));
    await fireEvent.click(chip("30m"));
    await settle();
    expect(bridge.sent("set_settings")).toEqual([]);
    bridge.pending("export_backup")[0].resolve({ saved: true });
    await settle();
    expect(bridge.sent("set_settings")).toEqual([
      { settings: { ...STORED, auto_lock_min: 30, last_export: 1_800_000_000_000 } },
    ]);
  });
});

describe("SettingsDialog import", () => {
  const BACKUP = "old.tarvok-backup";
  const importField = () => screen.getByLabelText("Password for this backup") as HTMLInputElement;
  const chooseBackup = () => fireEvent.click(screen.getByRole("button", { name: "Import backup…" }));
  const close = {
    Cancel: () => fireEvent.click(screen.getByRole("button", { name: "Cancel" })),
    Esc: () => fireEvent.keyDown(importField(), { key: "Escape" }),
  };
  const refusal = { code: "WrongPasswordOrDamaged", message: "Wrong password, or the file is damaged." };

  // The refusal of an import left running when its dialog closed lands before or after the next choice.
  it.each([
    ["Cancel", "before"],
    ["Cancel", "after"],
    ["Esc", "before"],
    ["Esc", "after"],
  ] as const)("closed with %s, the earlier attempt's refusal landing %s the next choice leaves nothing", async (how, when) => {
    const bridge = new ScriptedBridge().answer("get_settings", STORED).answer("choose_backup", { fileName: BACKUP });
    mount(bridge);
    await settle();
    await chooseBackup();
    await settle();
    await fireEvent.input(importField(), { target: { value: "first try" } });
    await fireEvent.click(screen.getByRole("button", { name: "Replace Vault" }));
    expect(bridge.sent("import_backup")).toEqual([{ password: "first try" }]);
    await close[how]();
    await settle();
    const [attempt] = bridge.pending("import_backup");
    if (when === "before") attempt.reject(refusal);
    await chooseBackup();
    await settle();
    if (when === "after") attempt.reject(refusal);
    await settle();
    expect(screen.getByRole("dialog", { name: "Import Backup" })).toHaveAttribute("open");
    expect(importField().value).toBe("");
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
