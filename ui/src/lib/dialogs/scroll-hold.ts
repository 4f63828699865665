// scroll-hold.ts — the page's scroll areas show no scroll indicator while a dialog or an overlay
// covers them: WebKitGTK draws an overlay indicator after everything else, so one that flashes
// up (on a resize, say) would lie over the dialog. Each area keeps its scroll position. Classic
// scroll bars are drawn in their place, and taking one away would lay out the list again (a
// long task over a long list): where the engine has them, nothing is held.

/** The page's own scroll areas (the list, the panes, the lock screen, a long field's box). */
const SCROLL_AREAS = ".items-list, .right-pane, .detail-pane-body, .edit-pane-body, .audit-dashboard, .lock-screen-wrapper, .content-box";

let holds = 0;
let held: Element[] = [];
let overlayBars: boolean | undefined;

/** Whether this engine's scroll bars overlay the content (they take no room); measured once. */
function overlayScrollBars(): boolean {
  if (overlayBars === undefined) {
    const probe = document.createElement("div");
    probe.style.cssText = "position: absolute; top: -200px; width: 100px; height: 100px; overflow: scroll;";
    document.body.appendChild(probe);
    overlayBars = probe.offsetWidth === probe.clientWidth;
    probe.remove();
  }
  return overlayBars;
}

/** Holds the scroll areas under `root` still until the answered function is called (once); holds
 * nest, and the areas are let go with the last. `overlay`: whether the scroll bars overlay. */
export function holdScrollAreas(root: ParentNode | null = document.getElementById("app"), overlay = overlayScrollBars()): () => void {
  if (holds++ === 0 && root && overlay) {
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
