// global-setup.ts — once per run: the dist (the CMake build's, or a fresh one of the current
// sources), its policy header, and the one server every worker loads the page from.
import { cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { buildDist, pagePolicy } from "./page-files";
import { startPageServer } from "./page-server";

export default async function globalSetup(): Promise<() => Promise<void>> {
  // A given dist is copied first: a build running meanwhile may rewrite it in place.
  const given = process.env.VAULT_UI_DIST;
  const dist = given ? copyDist(given) : buildDist();
  const policy = pagePolicy(dist);
  const server = await startPageServer(dist, policy);
  process.env.E2E_PAGE_URL = server.url;
  process.env.E2E_PAGE_POLICY = policy;
  return async () => {
    await server.close();
    rmSync(path.dirname(dist), { recursive: true, force: true });
  };
}

function copyDist(from: string): string {
  const to = path.join(mkdtempSync(path.join(tmpdir(), "tarvokseal-dist-")), "dist");
  cpSync(from, to, { recursive: true });
  return to;
}
