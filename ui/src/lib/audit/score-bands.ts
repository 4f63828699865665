// score-bands.ts — the colour and sentence the audit dashboard gives an overall score.
// The bands are the dashboard's own (85 and 60); the back end's grade is shown as received.

export type ScoreBand = "high" | "medium" | "low";

export const SCORE_COLOURS: Record<ScoreBand, string> = {
  high: "#10b981",
  medium: "#f59e0b",
  low: "#ef4444",
};

export const SCORE_SENTENCES: Record<ScoreBand, string> = {
  high: "Your vault security meets high-grade protection standards.",
  medium: "Found credentials that could be hardened against automated attacks.",
  low: "Immediate action recommended to eliminate compromised or duplicate passwords.",
};

export function scoreBand(score: number): ScoreBand {
  if (score >= 85) return "high";
  if (score >= 60) return "medium";
  return "low";
}

export function scoreColour(score: number): string {
  return SCORE_COLOURS[scoreBand(score)];
}

export function scoreSummary(score: number, totalPasswords: number, totalItems: number): string {
  return `Audited ${totalPasswords} logins across ${totalItems} total vault items. ${SCORE_SENTENCES[scoreBand(score)]}`;
}
