import { describe, expect, it } from "vitest";
import { titleKey } from "./title-key";
import { compareTitles } from "../../test-support/title-order";
import vectors from "../../../../tests/vectors/title_order.json";

// The back end's own test reads the same table (tests/vectors/title_order.json).
interface TitlePair {
  name: string;
  a: string;
  b: string;
  order: "<" | "=" | ">";
}
const table = vectors as { pairs: TitlePair[] };
const sign = (n: number) => (n < 0 ? "<" : n > 0 ? ">" : "=");
const ascii = (title: string) => /^[\x00-\x7f]*$/.test(title);

describe("the list's title order, against the back end's table", () => {
  it.each(table.pairs.map((pair) => [pair.name, pair] as const))("%s", (_name, { a, b, order }) => {
    expect(sign(compareTitles(a, b))).toBe(order);
    expect(sign(compareTitles(b, a))).toBe(order === "<" ? ">" : order === ">" ? "<" : "=");
    // The key the in-place save trusts: ASCII titles alone, in the same order.
    const [x, y] = [titleKey(a), titleKey(b)];
    if (ascii(a) && ascii(b)) expect(sign(x! < y! ? -1 : x! > y! ? 1 : 0)).toBe(order);
    else expect(x === null || y === null).toBe(true);
  });

  it("covers every kind of pair it is read for", () => {
    expect(table.pairs.some((pair) => pair.order === "=")).toBe(true);
    expect(table.pairs.some((pair) => !ascii(pair.a) || !ascii(pair.b))).toBe(true);
  });
});
