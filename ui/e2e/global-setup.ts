// global-setup.ts — once per run: the dist (the CMake build's, or a fresh one of the current
// sources), its policy header, and the one server every worker loads the page from.
import { execFileSync } from "node:child_process";
import { copyFileSync, cpSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { HOST_BINARY } from "./host-process";
import { buildDist, pagePolicy, PAGE_POLICY_BINARY } from "./page-files";
import { startPageServer } from "./page-server";

export default async function globalSetup(): Promise<() => Promise<void>> {
  // A given dist is copied first: a build running meanwhile may rewrite it in place.
  const given = process.env.VAULT_UI_DIST;
  const dist = given ? copyDist(given) : buildDist();
  // Private copies of the programs: a build may relink the originals while the tests run.
  const programs = path.join(path.dirname(dist), "bin");
  mkdirSync(programs);
  process.env.VAULT_HOST_BIN = copyProgram(HOST_BINARY, programs);
  process.env.VAULT_PAGE_POLICY_BIN = copyProgram(PAGE_POLICY_BINARY, programs);
  const policy = pagePolicy(dist, process.env.VAULT_PAGE_POLICY_BIN);
  const server = await startPageServer(dist, policy);
  process.env.E2E_PAGE_URL = server.url;
  process.env.E2E_PAGE_POLICY = policy;
  return async () => {
    await server.close();
    rmSync(path.dirname(dist), { recursive: true, force: true });
  };
}

// Copies the program and checks that the copy runs (answers its usage with status 2).
function copyProgram(from: string, folder: string): string {
  const to = path.join(folder, path.basename(from));
  for (let attempt = 1; ; attempt++) {
    copyFileSync(from, to);
    try {
      execFileSync(to, ["--no-such-option"], { stdio: "ignore" });
    } catch (error) {
      if ((error as { status?: number }).status === 2) return to;
      if (attempt === 5) throw new Error(`${from} does not run: ${String(error)}`);
    }
    execFileSync("sleep", ["2"]);
  }
}

function copyDist(from: string): string {
  const to = path.join(mkdtempSync(path.join(tmpdir(), "tarvokseal-dist-")), "dist");
  cpSync(from, to, { recursive: true });
  return to;
}
