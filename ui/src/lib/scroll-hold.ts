// scroll-hold.ts — the page's scroll areas show no scroll indicator while a dialog or an overlay
// covers them: WebKitGTK draws an overlay indicator after everything else, so one that flashes
// up (on a resize, say) would lie over the dialog. Each area keeps its scroll position.

/** The page's own scroll areas (the list, the panes, the lock screen, a long field's box). */
const SCROLL_AREAS = ".items-list, .right-pane, .detail-pane-body, .edit-pane-body, .audit-dashboard, .lock-screen-wrapper, .content-box";

let holds = 0;
let held: Element[] = [];

/** Holds the scroll areas under `root` still until the answered function is called (once); holds
 * nest, and the areas are let go with the last. */
export function holdScrollAreas(root: ParentNode | null = document.getElementById("app")): () => void {
  if (holds++ === 0 && root) {
    held = [...root.querySelectorAll(SCROLL_AREAS)];
    for (const area of held) area.classList.add("scroll-held");
  }
  let released = false;
  return () => {
    if (released) return;
    released = true;
    if (--holds > 0) return;
    for (const area of held) area.classList.remove("scroll-held");
    held = [];
  };
}
