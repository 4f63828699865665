import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import "../../../test-support/dialog-polyfill";
import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/svelte";
import ChangePasswordDialog from "./ChangePasswordDialog.svelte";
import ImportDialog from "./ImportDialog.svelte";
import { setBridge } from "../../api/bridge";
import { ScriptedBridge, settle } from "../../../test-support/scripted-bridge";

afterEach(() => setBridge(null));

const LABELS = ["Current master password", "New master password (min 12 chars)", "Confirm new master password"];
const fields = () => LABELS.map((label) => screen.getByLabelText(label) as HTMLInputElement);

describe("ChangePasswordDialog", () => {
  it("marks every field as one that holds a secret", () => {
    render(ChangePasswordDialog, { open: true, onclose: vi.fn(), onnotify: vi.fn() });
    for (const field of fields()) {
      expect(field).toHaveAttribute("type", "password");
      for (const [name, value] of [["spellcheck", "false"], ["autocomplete", "off"], ["autocapitalize", "off"], ["autocorrect", "off"]]) {
        expect(field).toHaveAttribute(name, value);
      }
    }
    expect(fields()[1]).toHaveAttribute("minlength", "12");
  });

  it("empties the fields before the call and sends them exactly as typed", async () => {
    const bridge = new ScriptedBridge();
    setBridge(bridge);
    const onnotify = vi.fn();
    const onclose = vi.fn();
    render(ChangePasswordDialog, { open: true, onclose, onnotify });
    const [current, next, confirm] = fields();
    await fireEvent.input(current, { target: { value: " old pass phrase " } });
    await fireEvent.input(next, { target: { value: "new pass phrase 2" } });
    await fireEvent.input(confirm, { target: { value: "new pass phrase 2" } });
    await fireEvent.click(screen.getByRole("button", { name: "Re-encrypt & Save" }));
    expect(bridge.sent("change_password")).toEqual([{ current: " old pass phrase ", next: "new pass phrase 2" }]);
    expect(fields().map((f) => f.value)).toEqual(["", "", ""]);
    bridge.pending("change_password")[0].resolve(null);
    await settle();
    expect(onclose).toHaveBeenCalledTimes(1);
    expect(onnotify).toHaveBeenCalledWith("success", "Master password changed successfully.");
  });

  it("forgets what was typed, and its banner, once closed", async () => {
    setBridge(new ScriptedBridge());
    const props = { open: true, onclose: vi.fn(), onnotify: vi.fn() };
    const view = render(ChangePasswordDialog, props);
    await fireEvent.input(fields()[0], { target: { value: "typed secret" } });
    await fireEvent.input(fields()[1], { target: { value: "twelve chars!" } });
    await fireEvent.input(fields()[2], { target: { value: "different one" } });
    await fireEvent.click(screen.getByRole("button", { name: "Re-encrypt & Save" }));
    expect(screen.getByRole("alert")).toHaveTextContent("New passwords do not match.");
    expect(fields().map((f) => f.value)).toEqual(["typed secret", "twelve chars!", "different one"]);
    await view.rerender({ ...props, open: false });
    expect(fields().map((f) => f.value)).toEqual(["", "", ""]);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("ImportDialog", () => {
  it("forgets the password once closed, keeps it after a refusal", async () => {
    const bridge = new ScriptedBridge().fail("import_backup", { code: "WrongPasswordOrDamaged", message: "Wrong password, or the file is damaged." });
    setBridge(bridge);
    const props = { open: true, fileName: "tarvok-vault-backup.tarvok-backup", onclose: vi.fn(), onimported: vi.fn() };
    const view = render(ImportDialog, props);
    const field = screen.getByLabelText("Password for this backup") as HTMLInputElement;
    expect(screen.getByRole("button", { name: "Replace Vault" })).toBeDisabled();
    await fireEvent.input(field, { target: { value: "backup secret" } });
    await fireEvent.click(screen.getByRole("button", { name: "Replace Vault" }));
    await settle();
    expect(screen.getByRole("alert")).toHaveTextContent("Wrong backup password, or backup file is damaged.");
    expect(field.value).toBe("backup secret");
    await view.rerender({ ...props, open: false });
    expect(field.value).toBe("");
    expect(props.onimported).not.toHaveBeenCalled();
  });
});

describe("both password dialogs' shared footer", () => {
  const closed = vi.fn();
  // [dialog, its submit button, the command, how to fill it, its refusal, submit enabled after the refusal]
  const cases: [string, string, string, () => Promise<void>, string, boolean][] = [
    [
      "ChangePasswordDialog",
      "Re-encrypt & Save",
      "change_password",
      async () => {
        render(ChangePasswordDialog, { open: true, onclose: closed, onnotify: vi.fn() });
        for (const field of fields()) await fireEvent.input(field, { target: { value: "new pass phrase 2" } });
      },
      "Current password was incorrect.",
      false, // the fields were emptied before the call
    ],
    [
      "ImportDialog",
      "Replace Vault",
      "import_backup",
      async () => {
        render(ImportDialog, { open: true, fileName: "b.tarvok-backup", onclose: closed, onimported: vi.fn() });
        await fireEvent.input(screen.getByLabelText("Password for this backup"), { target: { value: "backup secret" } });
      },
      "Wrong backup password, or backup file is damaged.",
      true,
    ],
  ];

  it.each(cases)(
    "%s: the submit button spins and is disabled while the call runs; Cancel still closes",
    async (_, label, cmd, fill, refusal, enabledAfter) => {
      const bridge = new ScriptedBridge();
      setBridge(bridge);
      closed.mockClear();
      await fill();
      const submit = screen.getByRole("button", { name: label });
      expect(submit).toBeEnabled();
      await fireEvent.click(submit);
      expect(bridge.pending(cmd)).toHaveLength(1);
      expect(submit).toBeDisabled();
      expect(submit.querySelector(".spinner")).not.toBeNull();
      const cancel = screen.getByRole("button", { name: "Cancel" });
      expect(cancel).toBeEnabled();
      await fireEvent.click(cancel);
      expect(closed).toHaveBeenCalledTimes(1);
      bridge.pending(cmd)[0].reject({ code: "WrongPasswordOrDamaged", message: "Decryption failed." });
      await settle();
      expect(screen.getByRole("alert")).toHaveTextContent(refusal);
      expect(submit.querySelector(".spinner")).toBeNull();
      expect(submit.hasAttribute("disabled")).toBe(!enabledAfter);
    },
  );
});
