// row-groups.ts — the built rows of the item list cut into groups of about a hundred, each one
// box in the page, so a change to a few rows lays out their groups and the short column of
// groups instead of every row. A row stays in its group across replies: a group keeps its key
// while its rows stay together in the new order, and unchanged groups keep their objects, so
// what the page built from them does no work. Rows that are new join the group they land in; a
// full group at its end takes no more, a new group does. A row that moved into another group
// (a rename) leaves its own. Pure: no page access.
import type { ItemSummary } from "./api/types";

export interface RowGroup {
  readonly key: number;
  readonly rows: readonly ItemSummary[];
}

/** Rows a group takes before new rows after it start a group of their own. */
export const GROUP_ROWS = 100;

export class RowGroups {
  private groupOf = new Map<string, number>();
  private rankOf = new Map<number, number>();
  private previous = new Map<number, RowGroup>();
  private nextKey = 0;

  /** The groups of `rows` (the built rows, in list order). */
  regroup(rows: readonly ItemSummary[]): RowGroup[] {
    const count = rows.length;
    // The group of the next row from position i on that has one: new rows look ahead to it.
    const nextKept = new Array<number | undefined>(count + 1);
    for (let i = count - 1; i >= 0; i--) nextKept[i] = this.groupOf.get(rows[i].id) ?? nextKept[i + 1];

    const groups: { key: number; rows: ItemSummary[] }[] = [];
    const used = new Set<number>();
    let current = null as { key: number; rows: ItemSummary[] } | null;
    let rank = -1;
    for (let i = 0; i < count; i++) {
      const item = rows[i];
      const own = this.groupOf.get(item.id);
      let key: number | null = null;
      if (own !== undefined) {
        // A row takes its own group back only where that group goes on (the next row is of it
        // too) and comes later in the order than the group it leaves: a lone moved row does not.
        if (
          own !== current?.key &&
          !used.has(own) &&
          (this.rankOf.get(own) ?? -1) > rank &&
          (i + 1 === count || this.groupOf.get(rows[i + 1].id) === own)
        ) {
          key = own;
          used.add(own);
          rank = this.rankOf.get(own) ?? rank;
        } else if (current === null) {
          key = this.nextKey++;
        }
      } else if (current === null || (current.rows.length >= GROUP_ROWS && nextKept[i + 1] !== current.key)) {
        key = this.nextKey++;
      }
      if (key !== null) {
        current = { key, rows: [] };
        groups.push(current);
      }
      current?.rows.push(item);
    }

    const kept: RowGroup[] = groups.map((group) => {
      const before = this.previous.get(group.key);
      return before !== undefined && sameRows(before.rows, group.rows) ? before : group;
    });
    this.groupOf = new Map();
    this.rankOf = new Map();
    this.previous = new Map();
    kept.forEach((group, at) => {
      this.rankOf.set(group.key, at);
      this.previous.set(group.key, group);
      for (const item of group.rows) this.groupOf.set(item.id, group.key);
    });
    return kept;
  }

  /** The key of the group that holds the row of this id. */
  groupKey(id: string): number | undefined {
    return this.groupOf.get(id);
  }
}

function sameRows(a: readonly ItemSummary[], b: readonly ItemSummary[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
