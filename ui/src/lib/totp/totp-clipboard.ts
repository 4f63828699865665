// totp-clipboard.ts — puts a TOTP code on the clipboard with the page's own clipboard API and
// takes it off again after a while, but only if the clipboard still holds that code.
// Page-lifetime: the clear outlives the card that copied, so a code never stays behind because
// the user moved to another item or the vault locked.

/** How long a copied code stays on the clipboard; the copy button counts the same seconds. */
export const TOTP_CLIPBOARD_SECONDS = 15;

let pendingClear: ReturnType<typeof setTimeout> | null = null;

/**
 * Writes the code; answers whether the write succeeded. The write starts before anything is
 * awaited, so it runs inside the click that asked for it (browsers require a user gesture).
 */
export async function copyTotpCode(code: string): Promise<boolean> {
  const clipboard = navigator.clipboard;
  if (!clipboard) return false;
  try {
    await clipboard.writeText(code);
  } catch {
    return false;
  }
  scheduleClear(code);
  return true;
}

// One pending clear at a time: a newer copy replaced the older code anyway.
function scheduleClear(code: string): void {
  if (pendingClear !== null) clearTimeout(pendingClear);
  pendingClear = setTimeout(() => {
    pendingClear = null;
    void clearIfStillHolds(code);
  }, TOTP_CLIPBOARD_SECONDS * 1000);
}

// When the clipboard cannot be read we cannot tell whether the user copied something else
// meanwhile, and wiping that would lose their data; the code expires within its period anyway.
async function clearIfStillHolds(code: string): Promise<void> {
  try {
    if ((await navigator.clipboard.readText()) === code) await navigator.clipboard.writeText("");
  } catch {
    // Reading or writing was refused: leave the clipboard as it is.
  }
}
