// global-setup.ts — once per run: the dist (the CMake build's, or a fresh one of the current
// sources), its policy header, and the one server every worker loads the page from.
import { rmSync } from "node:fs";
import path from "node:path";
import { buildDist, pagePolicy } from "./page-files";
import { startPageServer } from "./page-server";

export default async function globalSetup(): Promise<() => Promise<void>> {
  const given = process.env.VAULT_UI_DIST;
  const dist = given ?? buildDist();
  const policy = pagePolicy(dist);
  const server = await startPageServer(dist, policy);
  process.env.E2E_PAGE_URL = server.url;
  process.env.E2E_PAGE_POLICY = policy;
  return async () => {
    await server.close();
    if (!given) rmSync(path.dirname(dist), { recursive: true, force: true });
  };
}
