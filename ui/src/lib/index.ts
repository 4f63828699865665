// The interface's public road to the back end and the theme.
export { invokeCommand, toCommandError, UNEXPECTED_ERROR_MESSAGE } from "./api/invoke";
export type { CommandError } from "./api/invoke";
export { vaultApi } from "./api/vault-api";
export type { VaultApi } from "./api/vault-api";
export { listen } from "./api/events";
export type { Unsubscribe } from "./api/events";
export { readThemePreference, applyTheme, watchSystemTheme } from "./theme";
export type { ThemePreference } from "./theme";
export type * from "./api/types";
