// row-groups.ts — the built rows of the item list cut into groups, each one box in the page, so a
// change to a few rows lays out their groups and the short column of groups instead of every row.
// A group keeps its key while its rows stay together in the new order, and an unchanged group
// keeps its object, so the page leaves its box alone. Sizes stay bounded whatever the replies
// do: a group that would pass `GROUP_MAX` splits, and a small group merges into a neighbour
// that has room. Pure: no page access.

export interface RowGroup {
  readonly key: number;
  /** The ids of the group's rows, in list order. */
  readonly ids: readonly string[];
}

/** Rows a group takes before new rows after it start a group of their own. */
export const GROUP_ROWS = 100;
/** No group holds more. */
export const GROUP_MAX = 2 * GROUP_ROWS;
/** A group smaller than this merges into a neighbour with room for it. */
export const GROUP_MIN = GROUP_ROWS / 4;

export class RowGroups {
  private groupOf = new Map<string, number>();
  private previous = new Map<number, RowGroup>();
  private nextKey = 0;

  /** The groups of `ids` (the built rows, in list order). */
  regroup(ids: readonly string[]): RowGroup[] {
    const count = ids.length;
    // The group of the next row from position i on that had one: new rows look ahead to it.
    const nextOwn = new Array<number | undefined>(count + 1);
    for (let i = count - 1; i >= 0; i--) nextOwn[i] = this.groupOf.get(ids[i]) ?? nextOwn[i + 1];
    const groups: { key: number; ids: string[] }[] = [];
    const used = new Set<number>();
    let current = null as { key: number; ids: string[] } | null;
    for (let i = 0; i < count; i++) {
      const id = ids[i];
      const own = this.groupOf.get(id);
      // A row takes its own group back where that group goes on (the next row is of it too):
      // a lone moved row joins the rows around it instead.
      const resumes =
        own !== undefined &&
        own !== current?.key &&
        !used.has(own) &&
        (i + 1 === count || this.groupOf.get(ids[i + 1]) === own);
      let key: number | null = null;
      if (resumes) key = own;
      else if (current === null || current.ids.length >= GROUP_MAX) key = this.nextKey++;
      else if (own === undefined && current.ids.length >= GROUP_ROWS && nextOwn[i + 1] !== current.key) {
        // New rows after a full group start one of their own, unless the group goes on after them.
        key = this.nextKey++;
      }
      if (key !== null) {
        used.add(key);
        current = { key, ids: [] };
        groups.push(current);
      }
      current?.ids.push(id);
    }

    const merged = mergeSmall(groups);
    const result = merged.map((group) => {
      const before = this.previous.get(group.key);
      return before !== undefined && sameIds(before.ids, group.ids) ? before : group;
    });
    this.groupOf = new Map();
    this.previous = new Map();
    for (const group of result) {
      this.previous.set(group.key, group);
      for (const id of group.ids) this.groupOf.set(id, group.key);
    }
    return result;
  }
}

// A small group goes into the smaller neighbour that has room; the neighbour keeps its key.
function mergeSmall(groups: { key: number; ids: string[] }[]): { key: number; ids: string[] }[] {
  const out: { key: number; ids: string[] }[] = [];
  for (let i = 0; i < groups.length; i++) {
    const group = groups[i];
    const before = out.at(-1);
    const after = groups[i + 1];
    if (group.ids.length < GROUP_MIN) {
      const fitsBefore = before !== undefined && before.ids.length + group.ids.length <= GROUP_MAX;
      const fitsAfter = after !== undefined && after.ids.length + group.ids.length <= GROUP_MAX;
      if (fitsBefore && (!fitsAfter || before.ids.length <= after.ids.length)) {
        before.ids.push(...group.ids);
        continue;
      }
      if (fitsAfter) {
        after.ids.unshift(...group.ids);
        continue;
      }
    }
    out.push(group);
  }
  return out;
}

function sameIds(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
