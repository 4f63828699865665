// filter.ts — the kind filter's counts and the narrowing of the item list by kind and search.
// Pure. The lower-cased texts are built once per summary (a summary kept across replies keeps
// them) and gathered once per list (buildSearchIndex), so a keystroke only runs substring tests.
import type { ItemKind, ItemSummary } from "../api/types";

export type FilterId = "all" | ItemKind;

export interface FilterOption {
  id: FilterId;
  label: string;
  count: number;
}

/** Lower-cased title and subtitle of each summary, in list order. */
export interface SearchIndex {
  readonly titles: readonly string[];
  readonly subtitles: readonly string[];
}

// Summaries are never changed in place (a changed item arrives as a new object).
const lowered = new WeakMap<ItemSummary, { title: string; subtitle: string }>();

export function buildSearchIndex(items: readonly ItemSummary[]): SearchIndex {
  const titles = new Array<string>(items.length);
  const subtitles = new Array<string>(items.length);
  for (let i = 0; i < items.length; i++) {
    const item = items[i];
    let keys = lowered.get(item);
    if (keys === undefined) {
      keys = { title: item.title.toLowerCase(), subtitle: item.subtitle.toLowerCase() };
      lowered.set(item, keys);
    }
    titles[i] = keys.title;
    subtitles[i] = keys.subtitle;
  }
  return { titles, subtitles };
}

/** Counts are always over the whole list, never over a search result. */
export function filterOptions(items: readonly ItemSummary[]): FilterOption[] {
  let password = 0;
  let contact = 0;
  let secret = 0;
  for (const item of items) {
    if (item.kind === "password") password++;
    else if (item.kind === "contact") contact++;
    else if (item.kind === "secret") secret++;
  }
  return [
    { id: "all", label: "All", count: items.length },
    { id: "password", label: "Passwords", count: password },
    { id: "contact", label: "Contacts", count: contact },
    { id: "secret", label: "Secrets", count: secret },
  ];
}

/**
 * Keeps list order. The query is trimmed and lower-cased here (the field's own text is left as
 * typed); a query of blanks only narrows nothing.
 */
export function filterItems(
  items: readonly ItemSummary[],
  index: SearchIndex,
  filter: FilterId,
  query: string,
): ItemSummary[] {
  const needle = query.trim().toLowerCase();
  if (filter === "all" && needle === "") return items.slice();
  const out: ItemSummary[] = [];
  for (let i = 0; i < items.length; i++) {
    const item = items[i];
    if (filter !== "all" && item.kind !== filter) continue;
    if (needle !== "" && !index.titles[i].includes(needle) && !index.subtitles[i].includes(needle)) continue;
    out.push(item);
  }
  return out;
}

/** The list's text when nothing is left to show. */
export function listEmptyText(query: string, filter: FilterId): string {
  if (query !== "") return `No items matching "${query}"`;
  if (filter !== "all") return `No ${filter}s saved`;
  return "No items in vault";
}
