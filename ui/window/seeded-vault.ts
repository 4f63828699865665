// seeded-vault.ts — a data folder holding a vault of the given items, made by a headless host of
// its own, for a window test to open.
import { cpSync, mkdirSync } from "node:fs";
import type { ItemInput, ItemSummary } from "../src/lib/api/types";
import { HostProcess } from "../e2e/host-process";

/** Creates the vault under `password` with `items` in `dataDir`; answers its list. */
export async function seedVaultFolder(dataDir: string, password: string, items: ItemInput[]): Promise<ItemSummary[]> {
  const host = new HostProcess();
  try {
    await host.call("create_vault", { password });
    await host.call("host.seed", { items });
    const listed = await host.call<ItemSummary[]>("list_items");
    mkdirSync(dataDir, { recursive: true });
    cpSync(host.dataDir, dataDir, { recursive: true });
    return listed;
  } finally {
    await host.stop();
  }
}
