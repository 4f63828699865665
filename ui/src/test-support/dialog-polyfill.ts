// jsdom has the dialog element but none of its methods: a modal stand-in that keeps the `open`
// attribute and fires "close" as a browser does, enough to test who opens and closes a dialog.
// Import it once in a test file; it leaves a real implementation alone.

const proto = HTMLDialogElement.prototype as HTMLDialogElement & { __modal?: boolean };

if (typeof proto.showModal !== "function") {
  Object.defineProperty(HTMLDialogElement.prototype, "showModal", {
    configurable: true,
    value(this: HTMLDialogElement) {
      if (this.open) return;
      this.setAttribute("open", "");
      (this as HTMLDialogElement & { __modal?: boolean }).__modal = true;
    },
  });
  Object.defineProperty(HTMLDialogElement.prototype, "show", {
    configurable: true,
    value(this: HTMLDialogElement) {
      this.setAttribute("open", "");
    },
  });
  Object.defineProperty(HTMLDialogElement.prototype, "close", {
    configurable: true,
    value(this: HTMLDialogElement, returnValue?: string) {
      if (!this.open) return;
      if (returnValue !== undefined) this.returnValue = returnValue;
      this.removeAttribute("open");
      (this as HTMLDialogElement & { __modal?: boolean }).__modal = false;
      setTimeout(() => this.dispatchEvent(new Event("close")), 0);
    },
  });
}

/** Whether the dialog was shown as a modal and is still shown. */
export const isShownModal = (dialog: HTMLDialogElement): boolean =>
  dialog.open && Boolean((dialog as HTMLDialogElement & { __modal?: boolean }).__modal);
