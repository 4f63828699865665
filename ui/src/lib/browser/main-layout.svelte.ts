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

/** The user's moves counted when a reload is sent, to tell at its landing what came after it. */
interface UserMoves {
  chosen: number;
  openings: number;
}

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
    takeSaved: (saved, select) => this.takeSaved(saved, select),
    rowsChosen: () => this.chosen,
    notify: (type, text) => this.hooks.onnotify(type, text),
  });

  // Lower-cased once per list, not per keystroke.
  readonly searchIndex = $derived(buildSearchIndex(this.items));
  readonly filterOptions = $derived(filterOptions(this.items));
  readonly filteredItems = $derived(
    filterItems(this.items, this.searchIndex, this.activeFilter, this.searchQuery),
  );

  // Later fetches supersede earlier ones: a reply whose number is not the latest is dropped.
  private listRequest = 0;
  private detailRequest = 0;
  // The list fetch on its way, if any: a saved summary is put in place only once it is in.
  private fetching: Promise<void> | null = null;
  // The shown detail may be older than its item (a save of it landed, a reload is on its way,
  // its get_item has not answered or failed): the editor must not open from it.
  private detailTrails = false;
  // Detail fetches on their way: while one is, E leaves a trailing detail to it.
  private detailFetches = 0;
  // Counts the rows the user chose (a click, a list key, the audit view's jump): a reload or a
  // save that lands after one leaves it standing.
  private chosen = 0;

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
   * Fetches the list and re-selects the former item when still listed, else the first. With
   * `reselect` false the selection and the right pane are left alone (a save that answers after
   * the editor was opened anew must not close or question the new form).
   */
  loadItemList({ reselect = true }: { reselect?: boolean } = {}): Promise<void> {
    const request = ++this.listRequest;
    // Whatever changed the vault may have changed the shown item too.
    if (reselect) this.detailTrails = true;
    const sent = reselect ? { chosen: this.chosen, openings: this.editor.openings } : null;
    const fetched = this.fetchList(request, sent);
    this.fetching = fetched;
    return fetched.finally(() => {
      if (this.fetching === fetched) this.fetching = null;
    });
  }

  /** `sent`: the user's moves as the reload was sent; null for a fetch that selects nothing. */
  private async fetchList(request: number, sent: UserMoves | null): Promise<void> {
    let items: ItemSummary[];
    try {
      items = await vaultApi.listItems();
    } catch (failure) {
      // The shown detail stays marked as trailing: the change behind the reload happened all the same.
      if (request !== this.listRequest) return;
      if (hasCode(failure, "Locked")) this.hooks.onlock();
      return;
    }
    if (request !== this.listRequest) return;
    // A reply repeats every summary: the unchanged ones stay the objects the rows were built from.
    this.takeList(keepUnchanged(this.items, items), sent);
  }

  /**
   * A save's reply. Its summary takes its row's place when the order keeps it there, over the
   * list as it stands once every fetch on its way has been taken in (a fetch sent before the
   * save may answer with the list from before it; one sent after holds it); else the list is
   * fetched. Taking in every summary of a long list holds the page for a long frame. Then the
   * selection moves to `select`, or, with null, stays (a form opened meanwhile must not be closed
   * or questioned), and the saved item's detail is fetched anew wherever it is shown.
   */
  async takeSaved(saved: ItemSummary, select: string | null): Promise<void> {
    const selected = this.selectedId;
    const chosen = this.chosen;
    if (selected === saved.id) this.detailTrails = true;
    while (this.fetching !== null) await this.fetching;
    const items = withSavedInPlace(this.items, saved);
    if (items === null) await this.loadItemList({ reselect: false });
    else this.takeList(items, null);
    // A form opened while the list came in must not be closed or questioned, and a row the user
    // chose meanwhile stays chosen.
    if (select !== null && !this.editor.isEditing && this.selectedId === selected && this.chosen === chosen) {
      // The row asked for may have gone meanwhile (a delete, an import): then the saved one.
      const target = [select, saved.id].find((id) => this.isListed(id)) ?? this.items[0]?.id;
      if (target !== undefined) void this.show(target);
    } else if (this.selectedId === saved.id) {
      // Also when the user chose it again meanwhile: that fetch may have answered from before the save.
      void this.fetchDetail(saved.id);
    }
  }

  /** Whether the list holds the item. */
  isListed(id: string): boolean {
    return this.items.some((item) => item.id === id);
  }

  /** `sent`: a reload's, which reselects (see reselectAfterReload); null selects nothing. */
  private takeList(items: ItemSummary[], sent: UserMoves | null): void {
    this.items = items;
    if (sent === null) {
      // Nothing is selected for the user; a selection that is gone is only dropped.
      if (this.selectedId !== null && !this.isListed(this.selectedId)) {
        this.selectedId = null;
        this.detail = null;
        this.detailTrails = false;
      }
    } else if (items.length === 0) {
      this.selectedId = null;
      this.detail = null;
      this.detailTrails = false;
    } else {
      this.reselectAfterReload(sent);
    }
    // A confirmation opened for an item that is gone has nothing left to delete.
    if (this.confirmDeleteOpen && (this.deleteTargetId === null || !this.isListed(this.deleteTargetId))) {
      this.closeDeleteConfirm();
    }
  }

  /**
   * Where a reload leaves the selection, decided from the row the user holds as it lands, with
   * `sent` the user's moves as it was sent. A row chosen since was fetched after the change
   * behind the reload, and a form opened since is the user's later move: the reload leaves both
   * be, and moves a selection that is gone only behind such a form. A form opened before it
   * (an import under an edit) closes when clean and asks when it holds changes.
   */
  private reselectAfterReload(sent: UserMoves): void {
    const held = this.selectedId;
    const kept = held !== null && this.isListed(held);
    if (kept && this.chosen !== sent.chosen) return;
    const target = kept ? held : this.items[0].id;
    if (this.editor.openings !== sent.openings) {
      this.selectedId = target;
      void this.fetchDetail(target);
    } else {
      this.reselect(target);
    }
  }

  /** The user's choice of a row: a click, a list key, the audit view's jump. */
  async selectItem(id: string): Promise<void> {
    if (this.asksFirst(id)) return;
    this.chosen++;
    await this.show(id);
  }

  /** The layout's own selection of a row (a reload's): a form with changes asks all the same. */
  private reselect(id: string): void {
    if (!this.asksFirst(id)) void this.show(id);
  }

  /** True when the form holds changes: the question is raised and the selection stays. */
  private asksFirst(id: string): boolean {
    if (!this.editor.guardLeave(id)) return false;
    // The selection stays with the form, but a detail that a reload left trailing is brought
    // up to date, for whenever the form goes.
    const selected = this.selectedId;
    if (this.detailTrails && selected !== null && this.isListed(selected)) void this.fetchDetail(selected);
    return true;
  }

  private async show(id: string): Promise<void> {
    this.selectedId = id;
    this.editor.closeClean();
    await this.fetchDetail(id);
  }

  private async fetchDetail(id: string): Promise<void> {
    const request = ++this.detailRequest;
    // Fetched again for the item it shows (the row chosen again), the detail is no older than
    // before: only a change that marked it trailing keeps the editor waiting.
    if (this.detail?.id !== id) this.detailTrails = true;
    this.detailFetches++;
    try {
      const detail = await vaultApi.getItem(id);
      if (request !== this.detailRequest) return;
      this.detail = detail;
      this.detailTrails = false;
    } catch (failure) {
      // A detail that trailed its item still does: the failure brought nothing newer.
      if (request !== this.detailRequest) return;
      this.hooks.onnotify("error", failureText(failure, "Failed to load item."));
    } finally {
      this.detailFetches--;
    }
  }

  /**
   * Opens the form from the shown detail, only while it is the selection's own and as new as
   * its item: while a newer one is on its way, nothing (saving a form filled from the older
   * one would put its values back over the newer). When nothing on its way will bring it up to
   * date (its fetch failed), E fetches it again and opens nothing yet.
   */
  startEdit(): void {
    if (this.detailTrails) {
      const id = this.selectedId;
      const waiting = this.detailFetches > 0 || this.fetching !== null;
      if (!waiting && id !== null && this.isListed(id)) void this.fetchDetail(id);
      return;
    }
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
    if (!shown || !this.isListed(shown.id)) return;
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
