// summaries.ts — a new list of item summaries that keeps the previous object for every summary
// that did not change, so what was built from it (its row, its search keys) sees the same value
// and does no work again. Pure.
import type { ItemSummary } from "./api/types";

/** Whether two summaries show the same. */
export function sameSummary(a: ItemSummary, b: ItemSummary): boolean {
  return (
    a.kind === b.kind &&
    a.title === b.title &&
    a.subtitle === b.subtitle &&
    a.template === b.template &&
    a.updated === b.updated
  );
}

/** `next`, with each summary equal to the previous one of its id replaced by that one. */
export function keepUnchanged(previous: readonly ItemSummary[], next: ItemSummary[]): ItemSummary[] {
  if (previous.length === 0) return next;
  const before = new Map<string, ItemSummary>();
  for (const item of previous) before.set(item.id, item);
  return next.map((item) => {
    const kept = before.get(item.id);
    return kept !== undefined && sameSummary(kept, item) ? kept : item;
  });
}
