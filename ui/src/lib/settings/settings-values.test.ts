import { describe, expect, it } from "vitest";
import { formatLastExport } from "./settings-values";

describe("formatLastExport", () => {
  // 14 Dec 2026, noon UTC: the same calendar day in every zone from UTC-11 to UTC+11.
  const dec14 = Date.UTC(2026, 11, 14, 12, 0, 0);

  it.each([
    ["null", null, undefined, "Never"],
    ["absent", undefined, undefined, "Never"],
    ["zero", 0, undefined, "Never"],
    ["not a date", Number.NaN, undefined, "Never"],
    ["beyond any date", 8.65e15, undefined, "Never"],
    ["day first", dec14, "en-GB", "14 Dec 2026"],
    ["month first", dec14, "en-US", "Dec 14, 2026"],
    ["German order", dec14, "de-DE", "14. Dez. 2026"],
  ])("%s", (_name, value, locale, text) => {
    expect(formatLastExport(value as number | null | undefined, locale)).toBe(text);
  });

  it("uses the default locale without a time of day", () => {
    const text = formatLastExport(dec14);
    expect(text).toContain("2026");
    expect(text).not.toMatch(/\d:\d/);
  });
});
