#!/usr/bin/env bash
# Builds everything and runs every test: the README's test command and CI's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"
cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs" --output-on-failure
