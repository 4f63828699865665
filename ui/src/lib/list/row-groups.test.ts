import { describe, expect, it } from "vitest";
import { GROUP_ROWS, RowGroups, type RowGroup } from "./row-groups";

const rowsOf = (count: number, prefix = "r"): string[] => Array.from({ length: count }, (_, n) => `${prefix}${n}`);
const ids = (groups: RowGroup[]) => groups.map((group) => group.ids);
const sizes = (groups: RowGroup[]) => groups.map((group) => group.ids.length);

describe("RowGroups", () => {
  const rows = rowsOf(350);
  function grouped() {
    const groups = new RowGroups();
    return { groups, before: groups.regroup(rows) };
  }

  it("cuts a first list into groups of the set size, every row once and in order", () => {
    const { before } = grouped();
    expect(sizes(before)).toEqual([GROUP_ROWS, GROUP_ROWS, GROUP_ROWS, 50]);
    expect(ids(before).flat()).toEqual(rows);
  });

  it.each<[string, (list: string[]) => string[], number[]]>([
    ["the same rows again", (list) => list, []],
    ["a row moved down into a later group", (list) => [...list.slice(0, 10), ...list.slice(11, 250), list[10], ...list.slice(250)], [0, 2]],
    ["a row moved up into an earlier group", (list) => [...list.slice(0, 10), list[250], ...list.slice(10, 250), ...list.slice(251)], [0, 2]],
    ["the last row moved to the very top", (list) => [list[349], ...list.slice(0, 349)], [0, 3]],
    ["a group's first row deleted", (list) => [...list.slice(0, 100), ...list.slice(101)], [1]],
    ["a new row in the middle of a group", (list) => [...list.slice(0, 150), ...rowsOf(1, "new"), ...list.slice(150)], [1]],
    ["new rows after the last, short group", (list) => [...list, ...rowsOf(20, "new")], [3]],
  ])("%s changes only the groups it touches", (_name, change, touched) => {
    const { groups, before } = grouped();
    const next = change(rows);
    const after = groups.regroup(next);
    expect(ids(after).flat()).toEqual(next);
    // Every group keeps its key (a lone moved row joins the rows it lands among).
    expect(after.map((group) => group.key)).toEqual(before.map((group) => group.key));
    const changed = before.flatMap((group, at) => (after[at] === group ? [] : [at]));
    expect(changed).toEqual(touched);
  });

  it("new rows after a full group start groups of their own, and so does a list of new ids", () => {
    const groups = new RowGroups();
    const first = groups.regroup(rows.slice(0, 300));
    const grown = groups.regroup(rows);
    expect(grown.slice(0, 3)).toEqual(first);
    expect(sizes(grown)).toEqual([100, 100, 100, 50]);
    const other = groups.regroup(rowsOf(150, "o"));
    expect(sizes(other)).toEqual([100, 50]);
    expect(other.some((group) => grown.some((old) => old.key === group.key))).toBe(false);
  });
});
