import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { defineConfig } from "@playwright/test";
process.env.WINDOW_RUN_DIR ??= mkdtempSync(path.join(tmpdir(), "tarvokseal-window-bench-"));
export default defineConfig({ testDir: ".", testMatch: "**/explore2.window-bench.ts", outputDir: path.join(process.env.WINDOW_RUN_DIR, "results"), workers: 1, retries: 0, timeout: 900_000, reporter: [["list"]] });
