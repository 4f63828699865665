// settings-values.ts — the values the settings dialog offers and how it shows the last export.

export const AUTO_LOCK_MINUTES = [1, 5, 15, 30, 60] as const;
export const CLIPBOARD_CLEAR_SECONDS = [10, 20, 30, 60, 90] as const;

/** "Never" for no export yet (null, absent or 0); else the day, short month and full year. */
export function formatLastExport(lastExport: number | null | undefined, locale?: string): string {
  if (lastExport === null || lastExport === undefined || lastExport === 0) return "Never";
  const when = new Date(lastExport);
  // A value no date can hold would make the formatter throw.
  if (Number.isNaN(when.getTime())) return "Never";
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "short", year: "numeric" }).format(when);
}

