import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import "../../../test-support/dialog-polyfill";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import LockScreen from "./LockScreen.svelte";
import { setBridge } from "../../api/bridge";
import { ScriptedBridge, settle } from "../../../test-support/scripted-bridge";

// Each case mounts whole screens; a busy machine needs more than the default 5 s.
vi.setConfig({ testTimeout: 30_000 });

afterEach(() => setBridge(null));

function showLock(isFirstRun: boolean, bridge = new ScriptedBridge()) {
  setBridge(bridge);
  const onunlocked = vi.fn();
  const onexportaftercreate = vi.fn();
  render(LockScreen, { isFirstRun, onunlocked, onexportaftercreate });
  return { bridge, onunlocked, onexportaftercreate };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const banner = () => screen.queryByRole("alert")?.textContent ?? null;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

async function fillCreate(password: string, confirm: string, tick: boolean) {
  await fireEvent.input(field("Master password (min 12 chars)"), { target: { value: password } });
  await fireEvent.input(field("Confirm master password"), { target: { value: confirm } });
  const box = screen.getByRole("checkbox");
  if ((box as HTMLInputElement).checked !== tick) await fireEvent.click(box);
}

const MIXED_EMOJI = "🔐🗝️🔑🛡";

describe("create form", () => {
  it.each([
    ["empty", "", true, true],
    ["11 units", "abcdefghijk", true, true],
    ["12 units, box not ticked", "abcdefghijkl", false, true],
    ["12 units and ticked", "abcdefghijkl", true, false],
    ["12 UTF-16 units of astral characters", "😀😀😀😀😀😀", true, false],
    ["blanks count as typed", "     x      ", true, false],
  ])("Create Vault with %s", async (_name, password, tick, disabled) => {
    showLock(true);
    await fillCreate(password, password, tick);
    expect(button("Create Vault").disabled).toBe(disabled);
  });

  // The submit handler repeats the checks, in this order, whatever the button's state.
  it.each([
    ["short, mismatched, unticked", "short", "other", false, "Master password must be at least 12 characters."],
    ["long, mismatched, unticked", "abcdefghijkl", "abcdefghijk", false, "Passwords do not match."],
    ["mismatched by a trailing blank", "abcdefghijkl", "abcdefghijkl ", true, "Passwords do not match."],
    ["long, matching, unticked", "abcdefghijkl", "abcdefghijkl", false, "You must acknowledge that forgotten passwords cannot be recovered."],
  ])("%s shows its first failing check", async (_name, password, confirm, tick, message) => {
    const { bridge } = showLock(true);
    await fillCreate(password, confirm, tick);
    await fireEvent.submit(field("Master password (min 12 chars)").form!);
    expect(banner()).toBe(message);
    expect(bridge.calls).toEqual([]);
  });

  it("sends the password as typed with both fields already empty, then shows the success box; Enter Vault sends nothing", async () => {
    const { bridge, onunlocked, onexportaftercreate } = showLock(true);
    const password = `  ${MIXED_EMOJI} é\u0301 שלום  `;
    await fillCreate(password, password, true);
    await fireEvent.click(button("Create Vault"));
    expect(bridge.sent("create_vault")).toEqual([{ password }]);
    expect(field("Master password (min 12 chars)").value).toBe("");
    expect(field("Confirm master password").value).toBe("");
    bridge.pending("create_vault")[0].resolve(null);
    await settle();
    expect(screen.getByRole("heading", { name: "Vault Created Successfully" })).toBeInTheDocument();
    await fireEvent.click(button("Enter Vault"));
    await fireEvent.click(button("Export a backup"));
    expect(onunlocked).toHaveBeenCalledTimes(1);
    expect(onexportaftercreate).toHaveBeenCalledTimes(1);
    expect(bridge.calls.map((call) => call.cmd)).toEqual(["create_vault"]);
  });

  it.each([
    ["the back end's message", { code: "Invalid", message: "Master password must be at least 12 characters." }, "Master password must be at least 12 characters."],
    ["an empty message", { code: "Io", message: "" }, "Failed to create vault."],
    ["a host that died (no value)", undefined, "An unexpected error occurred."],
  ])("a refused create shows %s, empties both fields and is not left busy", async (_name, failure, message) => {
    const { bridge } = showLock(true);
    await fillCreate("abcdefghijkl", "abcdefghijkl", true);
    await fireEvent.click(button("Create Vault"));
    bridge.pending("create_vault")[0].reject(failure);
    await settle();
    expect(banner()).toBe(message);
    expect(field("Master password (min 12 chars)").value).toBe("");
    expect(screen.getByRole("checkbox")).toBeChecked();
    expect(button("Restore from .tarvok-backup").disabled).toBe(false);
  });
});

describe("unlock form", () => {
  it("is busy while the request runs: empty field, Unlocking…, and no second request", async () => {
    const { bridge, onunlocked } = showLock(false);
    const input = field("Master password");
    expect(input).toHaveAttribute("type", "password");
    await fireEvent.click(button("Show password"));
    expect(input).toHaveAttribute("type", "text");
    expect(button("Hide password")).toBeInTheDocument();
    await fireEvent.input(input, { target: { value: "correct horse" } });
    await fireEvent.submit(input.form!);
    expect(input.value).toBe("");
    expect(button("Unlocking…").disabled).toBe(true);
    await fireEvent.input(input, { target: { value: "again" } });
    await fireEvent.submit(input.form!);
    expect(bridge.sent("unlock")).toEqual([{ password: "correct horse" }]);
    bridge.pending("unlock")[0].resolve(null);
    await settle();
    expect(onunlocked).toHaveBeenCalledTimes(1);
  });

  it.each([
    [{ code: "WrongPasswordOrDamaged", message: "Decryption failed." }, "Wrong password, or the file is damaged."],
    [{ code: "NoVault", message: "No vault found." }, "No vault found."],
    [{ code: "Io", message: "" }, "Failed to unlock vault."],
  ])("a refused unlock (%j) shows %s with the field empty", async (failure, message) => {
    const { bridge, onunlocked } = showLock(false);
    await fireEvent.input(field("Master password"), { target: { value: "wrong" } });
    await fireEvent.click(button("Unlock"));
    bridge.pending("unlock")[0].reject(failure);
    await settle();
    expect(banner()).toBe(message);
    expect(field("Master password").value).toBe("");
    expect(button("Unlock").disabled).toBe(true);
    expect(onunlocked).not.toHaveBeenCalled();
  });

  it("offers no restore", () => {
    showLock(false);
    expect(screen.queryByRole("button", { name: "Restore from .tarvok-backup" })).toBeNull();
  });
});

describe("restore from a backup", () => {
  const dialog = () => screen.getByRole("dialog", { hidden: true }) as HTMLDialogElement;
  const restorePassword = () => screen.getByLabelText("Backup Master Password *") as HTMLInputElement;

  async function chooseFile(bridge: ScriptedBridge, fileName = "vault-2026.tarvok-backup") {
    bridge.answer("choose_backup", { fileName });
    await fireEvent.click(button("Restore from .tarvok-backup"));
    await settle();
  }

  it("a cancelled file dialog changes nothing", async () => {
    const { bridge } = showLock(true, new ScriptedBridge().answer("choose_backup", null));
    await fireEvent.click(button("Restore from .tarvok-backup"));
    await settle();
    expect(dialog().open).toBe(false);
    expect(banner()).toBeNull();
    expect(bridge.sent("choose_backup")).toEqual([{}]);
  });

  it("a failed choice shows in the form's banner", async () => {
    showLock(true, new ScriptedBridge().fail("choose_backup", { code: "Io", message: "" }));
    await fireEvent.click(button("Restore from .tarvok-backup"));
    await settle();
    expect(banner()).toBe("Failed to select backup file.");
  });

  it("keeps the password after a failure, forgets it on Cancel, and restores on success", async () => {
    const { bridge, onunlocked } = showLock(true);
    await chooseFile(bridge);
    expect(dialog().open).toBe(true);
    expect(dialog()).toHaveTextContent("Restoring from vault-2026.tarvok-backup will initialize your vault with its saved data.");
    expect(button("Restore Vault").disabled).toBe(true);
    await fireEvent.input(restorePassword(), { target: { value: "backup pass" } });
    await fireEvent.click(button("Restore Vault"));
    expect(button("Restore Vault").disabled).toBe(true);
    bridge.pending("import_backup")[0].reject({ code: "WrongPasswordOrDamaged", message: "x" });
    await settle();
    expect(screen.getByRole("alert")).toHaveTextContent("Wrong password, or the backup is corrupted.");
    expect(restorePassword().value).toBe("backup pass");
    await fireEvent.click(button("Restore Vault"));
    bridge.pending("import_backup")[0].reject({ code: "Invalid", message: "No backup file selected." });
    await settle();
    expect(screen.getByRole("alert")).toHaveTextContent("No backup file selected.");

    await fireEvent.click(button("Cancel"));
    expect(dialog().open).toBe(false);
    expect(restorePassword().value).toBe("");

    await chooseFile(bridge);
    expect(restorePassword().value).toBe("");
    expect(screen.queryByRole("alert")).toBeNull();
    await fireEvent.input(restorePassword(), { target: { value: "backup pass" } });
    await fireEvent.submit(restorePassword().form!);
    bridge.pending("import_backup")[0].resolve({ items: 3 });
    await settle();
    expect(dialog().open).toBe(false);
    expect(restorePassword().value).toBe("");
    expect(onunlocked).toHaveBeenCalledTimes(1);
    expect(bridge.sent("import_backup")).toEqual([
      { password: "backup pass" },
      { password: "backup pass" },
      { password: "backup pass" },
    ]);
  });

  it("Esc closes the dialog and forgets the typed password", async () => {
    const { bridge } = showLock(true);
    await chooseFile(bridge);
    await fireEvent.input(restorePassword(), { target: { value: "typed" } });
    await fireEvent.keyDown(restorePassword(), { key: "Escape" });
    expect(dialog().open).toBe(false);
    expect(restorePassword().value).toBe("");
  });
});

describe("secret fields", () => {
  it.each([["Master password (min 12 chars)"], ["Confirm master password"], ["Backup Master Password *"]])(
    "%s is never spell-checked, completed or capitalised",
    (label) => {
      showLock(true);
      const input = field(label);
      for (const [name, value] of [["spellcheck", "false"], ["autocomplete", "off"], ["autocapitalize", "off"], ["autocorrect", "off"]]) {
        expect(input).toHaveAttribute(name, value);
      }
    },
  );
});
