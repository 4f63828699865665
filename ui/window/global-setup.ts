// global-setup.ts — once per window run: a private copy of the probe, since a build running
// meanwhile may relink the original while WebKitWebDriver starts it. The copy goes with the run.
import { copyFileSync, mkdirSync, rmSync } from "node:fs";
import path from "node:path";
import { PROBE_BINARY } from "./driver";

export default function globalSetup(): () => void {
  const folder = path.join(process.env.WINDOW_RUN_DIR!, "bin");
  mkdirSync(folder, { recursive: true });
  const copy = path.join(folder, path.basename(PROBE_BINARY));
  copyFileSync(PROBE_BINARY, copy);
  process.env.VAULT_PROBE_BIN = copy;
  return () => rmSync(folder, { recursive: true, force: true });
}
