// settings-values.ts — how the settings dialog shows the last export (the values it offers
// are the back end's, in limits.ts).

/** "Never" for no export yet (null, absent or 0); else the day, short month and full year. */
export function formatLastExport(lastExport: number | null | undefined, locale?: string): string {
  if (lastExport === null || lastExport === undefined || lastExport === 0) return "Never";
  const when = new Date(lastExport);
  // A value no date can hold would make the formatter throw.
  if (Number.isNaN(when.getTime())) return "Never";
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "short", year: "numeric" }).format(when);
}

