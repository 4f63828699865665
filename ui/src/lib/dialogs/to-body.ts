// to-body.ts — an action that hangs its element on the body, so that no transformed, contained
// or clipped ancestor pane can clip or cover what is fixed to the window (a backdrop, a dialog).
import { releaseFocusWithin } from "./focus-release";

export function toBody(node: HTMLElement) {
  document.body.appendChild(node);
  return {
    destroy: () => {
      releaseFocusWithin(node);
      node.remove();
    },
  };
}
