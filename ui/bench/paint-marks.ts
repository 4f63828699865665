// paint-marks.ts — functions that run in the page (passed whole to page.evaluate or to a
// WebDriver script): a click, then the time to the frame that paints its outcome.

// Clicks, waits until `count` elements match the selector, then for the frame that paints them.
export function clickToCount([button, selector, count]: [string, string, number]): Promise<number> {
  return new Promise((resolve) => {
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (document.querySelectorAll(selector).length < count) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    });
    observer.observe(document.body, { childList: true, subtree: true });
    (document.querySelector(button) as HTMLElement).click();
  });
}

// Clicks, waits for the selector to be in the page, then for the frame that paints it.
export function clickToPaint([button, ready]: [string, string]): Promise<number> {
  return new Promise((resolve) => {
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (!document.querySelector(ready)) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
    });
    observer.observe(document.body, { childList: true, subtree: true });
    (document.querySelector(button) as HTMLElement).click();
  });
}
