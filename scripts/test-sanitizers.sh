#!/usr/bin/env bash
# Builds the back end's tests under ThreadSanitizer and under AddressSanitizer + UBSan and runs
# them (the window is left out: its libraries are not built with the sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
for preset in tsan asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" --output-on-failure
done
