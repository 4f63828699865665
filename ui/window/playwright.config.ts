// The real-window tests: the program's test build driven through WebKitWebDriver. No browser
// of Playwright's is used (only its runner). One window at a time: the program is a single
// instance per D-Bus session. Run under tests/platform_linux/with_display.sh.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { defineConfig } from "@playwright/test";

process.env.WINDOW_RUN_DIR ??= mkdtempSync(path.join(tmpdir(), "tarvokseal-window-run-"));

// CTest runs the files in two groups side by side, each under a display and D-Bus session of its
// own (so each has its own single instance): WINDOW_GROUP=1 runs these files, WINDOW_GROUP=2
// every other one, so that a new file always runs. Unset, all of them run.
const FIRST_GROUP = ["whole.window.ts", "lock-screen.window.ts"].map((file) => `**/${file}`);
const group = process.env.WINDOW_GROUP || undefined;
if (group !== undefined && group !== "1" && group !== "2") throw new Error(`WINDOW_GROUP must be 1 or 2, not ${group}`);

export default defineConfig({
  testDir: ".",
  testMatch: group === "1" ? FIRST_GROUP : "**/*.window.ts",
  testIgnore: group === "2" ? FIRST_GROUP : [],
  outputDir: path.join(process.env.WINDOW_RUN_DIR, "results"),
  globalSetup: "./global-setup.ts",
  workers: 1,
  retries: 0,
  // Limits for a two-core machine: real-cost key derivation, a window and its web process.
  timeout: 300_000,
  expect: { timeout: 20_000 },
  reporter: [["list"]],
});
