// item-row.ts — one row of the item list, made as plain elements: the list builds up to 10,000
// of them, and a component instance each (its effects, its handlers) cost more memory than the
// row's elements. The list hands clicks and keys to its rows from one handler of its own.
// Text goes in through textContent only.
import type { ItemSummary } from "../api/types";
import { monogramInitials } from "./monogram";
import "../../styles/monogram.css";
import "../../styles/item-row.css";

function span(className: string, text?: string): HTMLSpanElement {
  const element = document.createElement("span");
  element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

/** The row of a summary; `selected` as setRowSelected gives it. */
export function createItemRow(item: ItemSummary, selected: boolean): HTMLElement {
  const row = document.createElement("div");
  row.setAttribute("role", "option");
  // Attributes and the class as plain strings: a dataset or classList object, once asked
  // for, stays with its element, one for each of 10,000 rows.
  row.setAttribute("data-id", item.id);
  showSummary(row, item);
  setRowSelected(row, selected);
  return row;
}

/** Shows a summary in its row, in place: a changed item keeps its element (and the focus on it). */
export function showSummary(row: HTMLElement, item: ItemSummary): void {
  // Named outright: an off-screen row skips its rendering (content-visibility), and the
  // browser then gives assistive technology no name from its content.
  row.setAttribute("aria-label", item.subtitle === "" ? item.title : `${item.title}, ${item.subtitle}`);
  const badge = span(`monogram kind-${item.kind}`, monogramInitials(item.title));
  badge.setAttribute("aria-hidden", "true");
  const text = document.createElement("div");
  text.className = "item-text";
  text.append(span("item-title list-title", item.title));
  // A space between the two lines, as the text reads (the column does not render it).
  if (item.subtitle !== "") text.append(" ", span("item-subtitle caption", item.subtitle));
  // The glyph is an image the list hands down (KindGlyphDefs), painted in the box's colour.
  const glyph = span(`item-kind-glyph glyph-${item.kind}`);
  glyph.title = item.kind;
  const bar = leadingBar(row);
  if (bar === null) row.replaceChildren(badge, text, glyph);
  else row.replaceChildren(bar, badge, text, glyph);
}

/** Only the selected row is in the tab order and holds the leading bar. */
export function setRowSelected(row: HTMLElement, selected: boolean): void {
  row.className = selected ? "item-row is-selected" : "item-row";
  row.tabIndex = selected ? 0 : -1;
  row.setAttribute("aria-selected", selected ? "true" : "false");
  const bar = leadingBar(row);
  if (selected && bar === null) {
    const added = span("leading-bar");
    added.setAttribute("aria-hidden", "true");
    row.prepend(added);
  } else if (!selected && bar !== null) {
    bar.remove();
  }
}

function leadingBar(row: HTMLElement): Element | null {
  const first = row.firstElementChild;
  return first !== null && first.className === "leading-bar" ? first : null;
}

/** The row an event came from, when it is one of this list's. */
export function rowOfEvent(list: HTMLElement, event: Event): HTMLElement | null {
  const target = event.target;
  if (!(target instanceof Element)) return null;
  const row = target.closest<HTMLElement>(".item-row");
  return row !== null && list.contains(row) ? row : null;
}
