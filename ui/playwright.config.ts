// The browser tests: Debian's Chromium (never a downloaded browser), one host per test, the
// page served by e2e/global-setup.ts. Every run writes into its own temporary folder, since
// several runs may share this tree at once.
import { mkdtempSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import path from "node:path";
import { defineConfig } from "@playwright/test";

process.env.E2E_RUN_DIR ??= mkdtempSync(path.join(tmpdir(), "tarvokseal-e2e-"));

export default defineConfig({
  testDir: "e2e",
  testMatch: "**/*.e2e.ts",
  outputDir: path.join(process.env.E2E_RUN_DIR, "results"),
  globalSetup: "./e2e/global-setup.ts",
  fullyParallel: true,
  // Five in eight of the cores (as under CTest): each worker drives a Chromium and a host of its own.
  workers: Number(process.env.E2E_WORKERS ?? Math.max(1, Math.floor((availableParallelism() * 5) / 8))),
  forbidOnly: !!process.env.CI,
  retries: 0,
  // Limits for a two-core machine running the other tiers beside this one.
  timeout: 120_000,
  expect: { timeout: 10_000 },
  reporter: [["list"]],
  use: {
    browserName: "chromium",
    launchOptions: { executablePath: process.env.E2E_CHROMIUM ?? "/usr/bin/chromium" },
    viewport: { width: 1040, height: 680 },
    colorScheme: "dark",
    trace: "off",
    screenshot: "off",
  },
});
