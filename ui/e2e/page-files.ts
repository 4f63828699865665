// page-files.ts — the built interface and the policy header the program sends with it. The
// dist is built once per run into its own folder (or taken from the CMake build); the script
// hashes come from the program's asset embedder, the header from the program's own policy code.
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
export const UI_DIR = path.resolve(here, "..");
export const SOURCE_DIR = path.resolve(UI_DIR, "..");

export const PAGE_POLICY_BINARY =
  process.env.VAULT_PAGE_POLICY_BIN ?? path.join(SOURCE_DIR, "build/default/tests/host/page-policy");

/** Builds the interface into a fresh temporary folder (never a folder another run uses). */
export function buildDist(): string {
  const out = path.join(mkdtempSync(path.join(tmpdir(), "tarvokseal-dist-")), "dist");
  execFileSync(
    path.join(UI_DIR, "node_modules/.bin/vite"),
    ["build", "--outDir", out, "--emptyOutDir", "--logLevel", "warn"],
    { cwd: UI_DIR, stdio: ["ignore", "inherit", "inherit"] },
  );
  return out;
}

// The embedder's own functions, so the hashes and the file checks are the program's.
const HASHES_SCRIPT = String.raw`
import json, sys
from pathlib import Path
sys.path.insert(0, sys.argv[1])
import embed_assets
dist = Path(sys.argv[2])
modules, inline = [], []
for key, path in embed_assets.collect(dist):
    data = path.read_bytes()
    if key == "/index.html":
        inline = [embed_assets.csp_hash(s) for s in embed_assets.inline_scripts(data)]
    elif path.suffix.lower() == ".js":
        modules.append(embed_assets.csp_hash(data))
print(json.dumps({"modules": modules, "inline": inline}))
`;

/** The Content-Security-Policy header the program sends with this dist's index.html. */
export function pagePolicy(dist: string, binary = PAGE_POLICY_BINARY): string {
  const hashes = JSON.parse(
    execFileSync("/usr/bin/python3", ["-c", HASHES_SCRIPT, path.join(SOURCE_DIR, "scripts"), dist], {
      encoding: "utf8",
    }),
  ) as { modules: string[]; inline: string[] };
  const args = [
    ...hashes.modules.flatMap((hash) => ["--module", hash]),
    ...hashes.inline.flatMap((hash) => ["--inline", hash]),
  ];
  return execFileSync(binary, args, { encoding: "utf8" }).trim();
}
