// summaries.ts — a new list of item summaries that keeps the previous object for every summary
// that did not change, so what was built from it (its row, its search keys) sees the same value
// and does no work again; and a saved summary put in its row's place when the order keeps it
// there. Pure.
import type { ItemSummary } from "../api/types";
import { titleKey } from "./title-key";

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

/**
 * `items` (the list in the back end's order) with `saved` in place of the summary of its id,
 * when the back end's order is sure to keep it there: its title's key lies strictly between
 * those of the rows around it (title-key.ts). Answers null otherwise (a new item, a row that
 * moves, a tie, a title beyond ASCII), for the caller to fetch the list.
 */
export function withSavedInPlace(items: readonly ItemSummary[], saved: ItemSummary): ItemSummary[] | null {
  const at = items.findIndex((item) => item.id === saved.id);
  if (at < 0) return null;
  const key = titleKey(saved.title);
  if (key === null) return null;
  if (at > 0) {
    const before = titleKey(items[at - 1].title);
    if (before === null || !(before < key)) return null;
  }
  if (at + 1 < items.length) {
    const after = titleKey(items[at + 1].title);
    if (after === null || !(key < after)) return null;
  }
  const next = items.slice();
  next[at] = sameSummary(items[at], saved) ? items[at] : saved;
  return next;
}
