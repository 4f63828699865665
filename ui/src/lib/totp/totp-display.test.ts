import { describe, expect, it } from "vitest";
import {
  TOTP_PLACEHOLDER,
  displayCode,
  effectivePeriod,
  isExpiring,
  progressPercent,
  ringDashArray,
} from "./totp-display";

describe("displayCode", () => {
  it.each([
    ["placeholder as two groups", TOTP_PLACEHOLDER, "--- ---"],
    ["six digits with a leading zero", "012345", "012 345"],
    ["seven digits whole", "1234567", "1234567"],
    ["eight digits whole", "12345678", "12345678"],
    ["empty stays empty", "", ""],
  ])("%s", (_name, code, shown) => {
    expect(displayCode(code)).toBe(shown);
  });
});

describe("ring", () => {
  it.each([
    ["full at the start of a period", 30, 30, "100, 100"],
    ["half at 15 of 30 s", 15, 30, "50, 100"],
    ["a period of 0 counts as 30", 15, 0, "50, 100"],
    ["a 60 s period", 15, 60, "25, 100"],
    ["clamped above", 45, 30, "100, 100"],
    ["clamped below", -3, 30, "0, 100"],
  ])("%s", (_name, left, period, dash) => {
    expect(ringDashArray(left, period)).toBe(dash);
  });

  it("keeps fractions of a percent", () => {
    expect(progressPercent(10, 30)).toBeCloseTo(33.333, 3);
  });

  it.each([
    [6, false],
    [5, true],
    [1, true],
    [0, true],
  ])("%d s left expiring: %s", (left, expiring) => {
    expect(isExpiring(left)).toBe(expiring);
  });

  it.each([
    [0, 30],
    [30, 30],
    [60, 60],
  ])("period %d is used as %d", (period, used) => {
    expect(effectivePeriod(period)).toBe(used);
  });
});
