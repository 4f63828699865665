// The interface's benchmarks: the browser tests' harness (host, seed, page server), one worker,
// run by hand (`npx playwright test -c bench/playwright.config.ts`), never by the test command.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { defineConfig } from "@playwright/test";

process.env.E2E_RUN_DIR ??= mkdtempSync(path.join(tmpdir(), "tarvokseal-bench-"));

export default defineConfig({
  testDir: ".",
  testMatch: "**/*.bench.ts",
  outputDir: path.join(process.env.E2E_RUN_DIR, "results"),
  globalSetup: "../e2e/global-setup.ts",
  workers: 1,
  retries: 0,
  timeout: 300_000,
  expect: { timeout: 30_000 },
  reporter: [["list"]],
  use: {
    browserName: "chromium",
    launchOptions: { executablePath: process.env.E2E_CHROMIUM ?? "/usr/bin/chromium" },
    viewport: { width: 1040, height: 680 },
    colorScheme: "dark",
  },
});
