import "@testing-library/jest-dom/vitest";
import "@testing-library/svelte/vitest";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/svelte";
import { tick } from "svelte";
import type { AuditReport } from "../../api/types";
import type { AuditTab } from "../../audit/audit-tabs";
import FindingsPanel from "./FindingsPanel.svelte";

// Well past the first entries, well short of one growth step.
const MANY = 250;
const FIRST = 100;

/** `count` findings of each kind; a re-scan's titles differ from the first scan's. */
function reportOf(count: number, scan = 1): AuditReport {
  const ids = Array.from({ length: count }, (_, n) => `scan-${scan}-${n}`);
  return {
    total_items: count,
    total_passwords: count,
    overall_score: 10,
    grade: "Critical Risk",
    reused_groups: ids.map((id) => ({ count: 2, item_ids: [id, `${id}-b`], item_titles: [id, `${id} b`] })),
    weak_passwords: ids.map((id) => ({ item_id: id, item_title: id, score: 0, reasons: ["Too short"] })),
    stale_passwords: ids.map((id) => ({ item_id: id, item_title: id, age_days: 400 })),
    missing_totp: ids.map((id) => ({ item_id: id, item_title: id })),
  };
}

const cards = () => document.querySelectorAll(".findings-list > li");

/** Counts the cards built or redrawn from now on: put into the list, or a text of theirs changed. */
function watchCards(): { touched: () => number; stop: () => void } {
  const touched = new Set<Node>();
  // By class, not by place: a card taken out again before the records are read has no parent.
  const CARD = ".finding-card, .finding-group-card";
  const cardOf = (node: Node | null) => (node instanceof Element ? node : node?.parentElement)?.closest(CARD);
  const count = (records: MutationRecord[]) => {
    for (const record of records) {
      const card = cardOf(record.target);
      if (card) touched.add(card);
      for (const node of record.addedNodes) if (node instanceof Element && node.matches(CARD)) touched.add(node);
    }
  };
  const observer = new MutationObserver(count);
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  return {
    touched: () => {
      count(observer.takeRecords());
      return touched.size;
    },
    stop: () => observer.disconnect(),
  };
}

describe("FindingsPanel", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each<[string, AuditTab, AuditTab, boolean]>([
    ["a switch to another tab", "weak", "stale", false],
    ["a switch to the reused groups", "2fa", "reused", false],
    ["a re-scan on the same tab", "weak", "weak", true],
  ])("%s builds only the first entries, then grows to all", async (_name, from, to, rescan) => {
    const report = reportOf(MANY);
    const props = { report, tab: from, onnavigateitem: vi.fn() };
    const view = render(FindingsPanel, props);
    await tick();
    expect(cards()).toHaveLength(FIRST);
    await vi.runAllTimersAsync();
    expect(cards()).toHaveLength(MANY);

    const watch = watchCards();
    await view.rerender({ ...props, tab: to, report: rescan ? reportOf(MANY, 2) : report });
    await tick();
    expect(watch.touched()).toBe(FIRST);
    expect(cards()).toHaveLength(FIRST);
    await vi.runAllTimersAsync();
    expect(cards()).toHaveLength(MANY);
    watch.stop();
  });
});
