// control-types.ts — the records the basic controls take from their parents.

/** One entry of a segmented control: the kind filter's "all", "password", "contact", "secret". */
export interface FilterOption {
  id: string;
  label: string;
  count?: number;
}

export type ToastType = "success" | "error";

/** The one current message; a new object replaces the shown one. */
export interface ToastMessage {
  type: ToastType;
  text: string;
}

/** How screens report a message to the root. */
export type Notify = (type: ToastType, text: string) => void;
