// focus-release.ts — a focused text field is let go before its part of the page is taken out.
// Removing the field that holds the focus and the caret makes WebKit move the selection into
// the page around it, and the rendering update after that grows with the page: 0.8 s with a
// 10,000-row list, where dropping the selection and the focus first leaves 0.06 s. The focus
// ends on the page's body in either case.

/** Drops the selection and the focus when the focused element lies within `container`. */
export function releaseFocusWithin(container: Element | null | undefined): void {
  const active = document.activeElement;
  if (!container || !(active instanceof HTMLElement) || !container.contains(active)) return;
  document.getSelection()?.removeAllRanges();
  active.blur();
}
