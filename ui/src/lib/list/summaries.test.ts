import { describe, expect, it } from "vitest";
import type { ItemSummary } from "../api/types";
import { keepUnchanged } from "./summaries";

const login = (id: string, title: string, extra: Partial<ItemSummary> = {}): ItemSummary => ({
  id,
  kind: "password",
  title,
  subtitle: `${title}@example.com`,
  updated: 1,
  ...extra,
});

describe("keepUnchanged", () => {
  const before = [login("a", "Alpha"), login("b", "Bravo"), login("c", "Charlie", { kind: "secret", template: "api-credential" })];

  it.each<[string, Partial<ItemSummary>]>([
    ["a new title", { title: "Alpha 2" }],
    ["a new subtitle", { subtitle: "other" }],
    ["a new kind", { kind: "contact" }],
    ["a new template", { template: "wifi-network" }],
    ["a later update", { updated: 2 }],
  ])("takes the new summary for %s, and keeps every other one", (_name, change) => {
    const next = [{ ...before[0], ...change }, { ...before[1] }, { ...before[2] }];
    const kept = keepUnchanged(before, next);
    expect(kept[0]).toBe(next[0]);
    expect(kept[1]).toBe(before[1]);
    expect(kept[2]).toBe(before[2]);
  });

  it("follows the new order, drops the ids that left and takes the new ones", () => {
    const added = login("d", "Delta");
    const next = [added, { ...before[2] }, { ...before[0] }];
    expect(keepUnchanged(before, next)).toEqual([added, before[2], before[0]]);
    expect(keepUnchanged(before, next)[1]).toBe(before[2]);
  });

  it("a template the summary gained or lost is a change", () => {
    const next = [{ ...before[2], template: undefined }];
    expect(keepUnchanged(before, next)[0]).toBe(next[0]);
  });
});
