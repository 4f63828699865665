// dialog-sizes.ts — the fixed title and maximum width (pixels) of every modal dialog.

export interface DialogSize {
  readonly title: string;
  readonly width: number;
}

export const DIALOGS = {
  restoreBackup: { title: "Restore from Backup", width: 420 },
  newItem: { title: "New Item", width: 520 },
  addCustomField: { title: "Add Custom Field", width: 380 },
  deleteItem: { title: "Delete Item", width: 400 },
  discardChanges: { title: "Discard Changes?", width: 400 },
  settings: { title: "Settings", width: 480 },
  changePassword: { title: "Change Master Password", width: 440 },
  importBackup: { title: "Import Backup", width: 440 },
  shortcuts: { title: "Keyboard Shortcuts", width: 460 },
} as const satisfies Record<string, DialogSize>;
