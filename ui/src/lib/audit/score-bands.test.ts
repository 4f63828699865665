import { describe, expect, it } from "vitest";
import { scoreBand, scoreColour, scoreSummary } from "./score-bands";

const HIGH = "Your vault security meets high-grade protection standards.";
const MEDIUM = "Found credentials that could be hardened against automated attacks.";
const LOW = "Immediate action recommended to eliminate compromised or duplicate passwords.";

describe("score bands", () => {
  it.each([
    [100, "high", "#10b981", HIGH],
    [85, "high", "#10b981", HIGH],
    [84, "medium", "#f59e0b", MEDIUM],
    [60, "medium", "#f59e0b", MEDIUM],
    [59, "low", "#ef4444", LOW],
    [0, "low", "#ef4444", LOW],
  ])("score %d is %s", (score, band, colour, sentence) => {
    expect(scoreBand(score)).toBe(band);
    expect(scoreColour(score)).toBe(colour);
    expect(scoreSummary(score, 3, 7)).toBe(`Audited 3 logins across 7 total vault items. ${sentence}`);
  });

  it("counts nothing of its own: zero logins stay 0", () => {
    expect(scoreSummary(100, 0, 0)).toBe(`Audited 0 logins across 0 total vault items. ${HIGH}`);
  });
});
