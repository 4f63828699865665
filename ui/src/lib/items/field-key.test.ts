import { describe, expect, it } from "vitest";
import { fieldKeyFromLabel, isFieldKeyTaken } from "./field-key";

describe("fieldKeyFromLabel", () => {
  it.each([
    ["Member ID", "member_id"],
    ["PIN #2", "pin__2"],
    ["Café", "caf_"],
    ["already_lower", "already_lower"],
    ["ABC123", "abc123"],
    ["member-id", "member_id"],
    ["Ünïcödé", "_n_c_d_"],
    // astral characters take two UTF-16 units, so two underscores
    ["Key 🔑", "key___"],
    ["𝔸", "__"],
    // the full lower-case mapping can lengthen the text: İ becomes i + combining dot
    ["İD", "i_d"],
    ["ΣΑΣ", "___"],
    ["tab\there", "tab_here"],
  ])("%j gives %j", (label, key) => {
    expect(fieldKeyFromLabel(label)).toBe(key);
  });

  it("is as long as the lower-cased label in UTF-16 units", () => {
    const label = "a".repeat(60) + "😀😀";
    expect(fieldKeyFromLabel(label)).toHaveLength(64);
  });
});

describe("isFieldKeyTaken", () => {
  const fields = [{ key: "bank_name" }, { key: "member_id" }];
  it.each([
    ["member_id", true],
    ["bank_name", true],
    ["notes", true],
    ["Member_ID", false],
    ["notes_", false],
    ["iban", false],
  ])("%j taken: %s", (key, taken) => {
    expect(isFieldKeyTaken(key, fields)).toBe(taken);
  });

  it("refuses notes even with no fields", () => {
    expect(isFieldKeyTaken("notes", [])).toBe(true);
  });
});
