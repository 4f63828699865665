// lock-screen.svelte.ts — the lock screen's state and its four requests: unlock, create,
// choose a backup, restore. One instance per showing, so nothing typed survives a lock.
// One busy flag guards all three password requests; a failed call never leaves it set.
import { vaultApi } from "../../api/vault-api";
import { failureText, passwordFailureText } from "../../failure-text";
import { MIN_MASTER_PASSWORD_CHARS, shortMasterPasswordMessage } from "../../limits";

export interface LockScreenHooks {
  onunlocked: () => void;
}

export class LockScreenState {
  masterPassword = $state("");
  confirmPassword = $state("");
  showPassword = $state(false);
  acknowledged = $state(false);
  busy = $state(false);
  lockError: string | null = $state(null);
  vaultCreated = $state(false);
  restoreOpen = $state(false);
  restoreFileName = $state("");
  restorePassword = $state("");
  restoreError: string | null = $state(null);

  constructor(private readonly hooks: LockScreenHooks) {}

  // Lengths are UTF-16 code units of the text as typed, against the back end's minimum in
  // characters, which it checks itself.
  get createDisabled(): boolean {
    return this.busy || this.masterPassword.length < MIN_MASTER_PASSWORD_CHARS || !this.acknowledged;
  }

  get unlockDisabled(): boolean {
    return this.busy || this.masterPassword === "";
  }

  get restoreDisabled(): boolean {
    return this.busy || this.restorePassword === "";
  }

  async unlock(): Promise<void> {
    if (this.masterPassword === "" || this.busy) return;
    this.lockError = null;
    this.busy = true;
    // The field is empty while the request runs and after it.
    const password = this.masterPassword;
    this.masterPassword = "";
    try {
      await vaultApi.unlock(password);
      this.hooks.onunlocked();
    } catch (failure) {
      this.lockError = passwordFailureText(failure, "unlock");
    } finally {
      this.busy = false;
    }
  }

  async create(): Promise<void> {
    if (this.busy) return;
    this.lockError = null;
    if (this.masterPassword.length < MIN_MASTER_PASSWORD_CHARS) {
      this.lockError = shortMasterPasswordMessage("Master password");
      return;
    }
    if (this.masterPassword !== this.confirmPassword) {
      this.lockError = "Passwords do not match.";
      return;
    }
    if (!this.acknowledged) {
      this.lockError = "You must acknowledge that forgotten passwords cannot be recovered.";
      return;
    }
    this.busy = true;
    const password = this.masterPassword;
    this.masterPassword = "";
    this.confirmPassword = "";
    try {
      await vaultApi.createVault(password);
      this.vaultCreated = true;
    } catch (failure) {
      this.lockError = failureText(failure, "Failed to create vault.");
    } finally {
      this.busy = false;
    }
  }

  async chooseBackup(): Promise<void> {
    try {
      const choice = await vaultApi.chooseBackup();
      if (!choice) return;
      this.restoreFileName = choice.fileName;
      this.restorePassword = "";
      this.restoreError = null;
      this.restoreOpen = true;
    } catch (failure) {
      this.lockError = failureText(failure, "Failed to select backup file.");
    }
  }

  async restore(): Promise<void> {
    // Busy is tested too: Enter in the field must not start a second import.
    if (this.restorePassword === "" || this.busy) return;
    this.restoreError = null;
    this.busy = true;
    try {
      await vaultApi.importBackup(this.restorePassword);
      this.closeRestore();
      this.hooks.onunlocked();
    } catch (failure) {
      this.restoreError = passwordFailureText(failure, "restore");
    } finally {
      this.busy = false;
    }
  }

  /** Cancel, Esc or success: the typed backup password does not outlive the dialog. */
  closeRestore(): void {
    this.restoreOpen = false;
    this.restorePassword = "";
    this.restoreError = null;
  }
}
