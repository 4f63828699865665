// The browser figures once in the real window (WebKitGTK): run by hand under
// tests/platform_linux/with_display.sh, `playwright test -c bench/window.config.ts`.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { defineConfig } from "@playwright/test";

process.env.WINDOW_RUN_DIR ??= mkdtempSync(path.join(tmpdir(), "tarvokseal-window-bench-"));

export default defineConfig({
  testDir: ".",
  testMatch: "**/*.window-bench.ts",
  outputDir: path.join(process.env.WINDOW_RUN_DIR, "results"),
  workers: 1,
  retries: 0,
  timeout: 900_000,
  reporter: [["list"]],
});
