// main-layout.svelte.ts — the item browser's state: the list, the selection and its detail, the
// search and the kind filter, the right pane's switches, and the actions on the shown item.
// One instance per MainLayout mount, so nothing of it outlives a lock. Calls commands only
// through vaultApi; reports through the callbacks it is given.
import { vaultApi } from "../api/vault-api";
import type { ItemDetail, ItemSummary } from "../api/types";
import { failureText, hasCode, ITEM_NOT_FOUND_MESSAGE } from "../failure-text";
import { buildSearchIndex, filterItems, filterOptions, type FilterId } from "../list/filter";
import { keepUnchanged, withSavedInPlace } from "../list/summaries";
import { EditorState } from "../editor/editor.svelte";

export type NotifyType = "success" | "error";

/** What the application root hands the browser. */
export interface MainLayoutHooks {
  onlock: () => void;
  onnotify: (type: NotifyType, text: string) => void;
  onopensettings: () => void;
  onopenshortcuts: () => void;
}

export class MainLayoutState {
  // Raw: up to 10,000 summaries are replaced whole, never changed in place; a summary that did
  // not change keeps its object across replies.
  items = $state.raw<ItemSummary[]>([]);
  selectedId = $state<string | null>(null);
  detail = $state.raw<ItemDetail | null>(null);
  activeFilter = $state<FilterId>("all");
  /** Exactly as typed; the filter trims a copy. */
  searchQuery = $state("");
  searchInput: HTMLInputElement | null = null;
  showAudit = $state(false);

  confirmDeleteOpen = $state(false);
  /** The item the open delete confirmation was opened for; the selection may move meanwhile. */
  deleteTargetId = $state<string | null>(null);
  isDeleting = $state(false);

  /**
   * The item editor with the New Item, Add Custom Field and discard dialogs, reached as
   * `layout.editor.*` alone: the layout forwards none of its state or actions. Browsing asks
   * it before the selection moves (a clean editor closes, a dirty one raises "Discard Changes?").
   */
  readonly editor: EditorState = new EditorState({
    loadItemList: (options) => this.loadItemList(options),
    selectItem: (id) => this.selectItem(id),
    notify: (type, text) => this.hooks.onnotify(type, text),
  });

  // Lower-cased once per list, not per keystroke.
  readonly searchIndex = $derived(buildSearchIndex(this.items));
  readonly filterOptions = $derived(filterOptions(this.items));
  readonly filteredItems = $derived(
    filterItems(this.items, this.searchIndex, this.activeFilter, this.searchQuery),
  );

  // Later requests supersede earlier ones: a reply whose number is not the latest is dropped.
  private listRequest = 0;
  private detailRequest = 0;

  constructor(private readonly hooks: MainLayoutHooks) {}

  /** Starts the list and the templates together; neither waits for the other. */
  mount(): void {
    void this.loadItemList();
    void this.loadTemplates();
  }

  async loadTemplates(): Promise<void> {
    try {
      this.editor.templates = await vaultApi.listTemplates();
    } catch {
      // The New Item dialog then offers only the two standard kinds.
    }
  }

  /**
   * Reloads the list and re-selects the former item when still listed, else the first. With
   * `reselect` false the selection and the right pane are left alone (a save that answers after
   * the editor was opened anew must not close or question the new form). `saved`: the reply of
   * the save that asks for the reload.
   */
  async loadItemList({ reselect = true, saved }: { reselect?: boolean; saved?: ItemSummary } = {}): Promise<void> {
    const request = ++this.listRequest;
    // A save whose row keeps its place changes that row alone: the list is not fetched again,
    // since taking in every summary of a long list holds the page for a long frame.
    let items = saved === undefined ? null : withSavedInPlace(this.items, saved);
    if (items === null) {
      try {
        items = await vaultApi.listItems();
      } catch (failure) {
        if (request === this.listRequest && hasCode(failure, "Locked")) this.hooks.onlock();
        return;
      }
      if (request !== this.listRequest) return;
      // A reply repeats every summary: the unchanged ones stay the objects the rows were built from.
      items = keepUnchanged(this.items, items);
    }
    this.items = items;
    if (!reselect) {
      // Nothing is selected for the user; a selection that is gone is only dropped.
      if (this.selectedId !== null && !items.some((item) => item.id === this.selectedId)) {
        this.selectedId = null;
        this.detail = null;
      }
    } else if (items.length === 0) {
      this.selectedId = null;
      this.detail = null;
    } else {
      const kept = this.selectedId !== null && items.some((item) => item.id === this.selectedId);
      void this.selectItem(kept ? (this.selectedId as string) : items[0].id);
    }
    // A confirmation opened for an item that is gone has nothing left to delete.
    if (this.confirmDeleteOpen && !items.some((item) => item.id === this.deleteTargetId)) {
      this.closeDeleteConfirm();
    }
  }

  async selectItem(id: string): Promise<void> {
    if (this.editor.guardLeave()) return;
    this.selectedId = id;
    this.editor.closeClean();
    const request = ++this.detailRequest;
    try {
      const detail = await vaultApi.getItem(id);
      if (request === this.detailRequest) this.detail = detail;
    } catch (failure) {
      if (request === this.detailRequest) {
        this.hooks.onnotify("error", failureText(failure, "Failed to load item."));
      }
    }
  }

  /** Opens the form from the shown detail, only while it is the selection's own. */
  startEdit(): void {
    this.editor.startEdit(this.detail, this.selectedId);
  }

  /** The toolbar's New button and Ctrl+N. */
  openNewItem(): void {
    this.showAudit = false;
    this.editor.newItemDialogOpen = true;
  }

  toggleAudit(): void {
    this.showAudit = !this.showAudit;
  }

  /**
   * The audit view's buttons, "Edit Item" among them, only open a finding's item: the audit
   * view closes and the item is selected as a row click would, so an editor with unsaved
   * changes asks first.
   */
  navigateToItem(id: string): void {
    this.showAudit = false;
    void this.selectItem(id);
  }

  clearSearch(): void {
    this.searchQuery = "";
  }

  /** Copies a field of the item on screen; answers the seconds until the clipboard clears. */
  async copyItemField(id: string, field: string): Promise<number | undefined> {
    try {
      const receipt = await vaultApi.copyField(id, field);
      this.hooks.onnotify("success", `${field} copied to clipboard.`);
      return receipt.clearsInSeconds;
    } catch (failure) {
      this.hooks.onnotify("error", failureText(failure, "Copy failed."));
      this.reloadAfterItemFailure(failure);
      return undefined;
    }
  }

  /** Fetches a secret value of the item on screen; the value is held only by the row. */
  async revealItemField(id: string, field: string): Promise<string> {
    try {
      return await vaultApi.revealField(id, field);
    } catch (failure) {
      this.reloadAfterItemFailure(failure);
      throw failure;
    }
  }

  /** Opens the confirmation for the item on screen, holding its id. */
  openDeleteConfirm(): void {
    const shown = this.detail;
    // A deleted item's detail stays on screen until the next one has loaded: nothing to delete.
    if (!shown || !this.items.some((item) => item.id === shown.id)) return;
    this.deleteTargetId = shown.id;
    this.confirmDeleteOpen = true;
  }

  closeDeleteConfirm(): void {
    this.confirmDeleteOpen = false;
    this.deleteTargetId = null;
  }

  /** The confirmation's "Delete": deletes the item it was opened for, wherever the selection is now. */
  async deleteTargetItem(): Promise<void> {
    const id = this.deleteTargetId;
    if (id === null || this.isDeleting) return;
    this.isDeleting = true;
    try {
      await vaultApi.deleteItem(id);
      this.closeDeleteConfirm();
      this.hooks.onnotify("success", "Item deleted.");
      await this.loadItemList();
    } catch (failure) {
      // The dialog stays open and the list as it is.
      this.hooks.onnotify("error", failureText(failure, "Failed to delete item."));
    } finally {
      this.isDeleting = false;
    }
  }

  /**
   * A copy or reveal refused because the item is gone (another request deleted it) reloads the
   * list, so the screen stops offering it. Any other refusal ("Field is empty.") leaves the list
   * alone: a reload of up to 10,000 items would mend nothing.
   */
  private reloadAfterItemFailure(failure: unknown): void {
    if (hasCode(failure, "Invalid") && failureText(failure, "") === ITEM_NOT_FOUND_MESSAGE) void this.loadItemList();
  }
}
