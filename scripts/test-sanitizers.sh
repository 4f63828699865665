#!/usr/bin/env bash
# Builds and runs the back end's tests under the sanitizers (the window is left out: its
# libraries are not built with them): ThreadSanitizer over the suites that start threads, and
# AddressSanitizer + UBSan, where any finding fails the test, over every suite. The asan tree
# also builds the fuzz targets that scripts/fuzz.sh runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"
for preset in tsan asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs" --output-on-failure
done
