// The real-window tests: the program's test build driven through WebKitWebDriver. No browser
// of Playwright's is used (only its runner). One window at a time: the program is a single
// instance per D-Bus session. Run under tests/platform_linux/with_display.sh.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { defineConfig } from "@playwright/test";

process.env.WINDOW_RUN_DIR ??= mkdtempSync(path.join(tmpdir(), "tarvokseal-window-run-"));

export default defineConfig({
  testDir: ".",
  testMatch: "**/*.window.ts",
  outputDir: path.join(process.env.WINDOW_RUN_DIR, "results"),
  globalSetup: "./global-setup.ts",
  workers: 1,
  retries: 0,
  // Limits for a two-core machine: real-cost key derivation, a window and its web process.
  timeout: 300_000,
  expect: { timeout: 20_000 },
  reporter: [["list"]],
});
