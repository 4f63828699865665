// The shortcut sheet's ten rows as the user reads them, description then key. Written out here
// rather than taken from the list the sheet draws from, so a changed or reordered row shows in
// both the component test and the browser test.
export const SHORTCUT_ROWS: [desc: string, key: string][] = [
  ["Focus live search bar", "Ctrl/Cmd + K"],
  ["Create a new item", "Ctrl/Cmd + N"],
  ["Immediately lock vault", "Ctrl/Cmd + L"],
  ["Open Settings", "Ctrl/Cmd + ,"],
  ["Open this shortcut sheet", "Ctrl/Cmd + /"],
  ["Move selection through item list", "↑ / ↓"],
  ["View or edit selected item", "Enter / E"],
  ["Save while editing item", "Ctrl/Cmd + S"],
  ["Delete selected item", "Delete"],
  ["Cancel edit, close dialog, or clear search", "Esc"],
];
