import { describe, expect, it } from "vitest";
import type { ItemSummary } from "../api/types";
import { buildSearchIndex, filterItems, filterOptions, listEmptyText, type FilterId } from "./filter";

const item = (id: string, kind: ItemSummary["kind"], title: string, subtitle = ""): ItemSummary => ({
  id,
  kind,
  title,
  subtitle,
  updated: 0,
});

const items: ItemSummary[] = [
  item("a", "password", "Bank", "alice.smith"),
  item("b", "contact", "Bob Marley", "bob@example.org"),
  item("c", "secret", "Card", "Payment Card"),
  item("d", "password", "GitHub", ""),
  item("e", "password", "ÖBB Tickets", "STRASSE"),
  item("f", "contact", "İstanbul office", "ΣΊΣΥΦΟΣ"),
];
const index = buildSearchIndex(items);
const ids = (list: ItemSummary[]) => list.map((entry) => entry.id).join("");

describe("filterItems", () => {
  it.each<[string, FilterId, string, string]>([
    ["no filter, no query keeps every item in order", "all", "", "abcdef"],
    ["capitals match small letters", "all", "BANK", "a"],
    ["small letters match capitals", "all", "github", "d"],
    ["blanks only narrow nothing", "all", "   ", "abcdef"],
    ["leading and trailing blanks are ignored", "all", "  bank  ", "a"],
    ["inner blanks are kept", "all", "bob m", "b"],
    ["part of a user name finds its login", "all", "smith", "a"],
    ["subtitles are searched", "all", "example.org", "b"],
    ["non-ASCII lower-casing", "all", "öbb", "e"],
    ["Greek capitals", "all", "σίσυφος", "f"],
    ["kind filter alone", "password", "", "ade"],
    ["kind filter and search together", "password", "a", "ae"],
    ["filter leaves nothing", "secret", "bank", ""],
    ["kind and template names are not searched", "all", "secret", ""],
    ["no match", "all", "zzz", ""],
  ])("%s", (_name, filter, query, expected) => {
    expect(ids(filterItems(items, index, filter, query))).toBe(expected);
  });
});

describe("filterOptions", () => {
  it("counts every kind over the whole list", () => {
    expect(filterOptions(items)).toEqual([
      { id: "all", label: "All", count: 6 },
      { id: "password", label: "Passwords", count: 3 },
      { id: "contact", label: "Contacts", count: 2 },
      { id: "secret", label: "Secrets", count: 1 },
    ]);
  });

  it("an empty vault has four zero counts", () => {
    expect(filterOptions([]).map((option) => option.count)).toEqual([0, 0, 0, 0]);
  });
});

describe("listEmptyText", () => {
  it.each<[string, FilterId, string]>([
    ["bank", "all", 'No items matching "bank"'],
    ["  ", "contact", 'No items matching "  "'],
    ["<b>", "all", 'No items matching "<b>"'],
    ["", "contact", "No contacts saved"],
    ["", "password", "No passwords saved"],
    ["", "secret", "No secrets saved"],
    ["", "all", "No items in vault"],
  ])("query %j, filter %s", (query, filter, expected) => {
    expect(listEmptyText(query, filter)).toBe(expected);
  });
});
