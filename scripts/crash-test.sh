#!/usr/bin/env bash
# The crash-consistency test at length, outside CI: kills the headless host at random moments
# during bursts of saves and re-keys, many more times than CI's 200, and prints the figures.
# Usage: scripts/crash-test.sh [kills, default 2000] [seed]. Needs a default build.
set -euo pipefail
cd "$(dirname "$0")/.."
kills="${1:-2000}"
tests=build/default/tests/shell/shell_tests
if [ ! -x "$tests" ]; then
  echo "build first: cmake --preset default && cmake --build --preset default" >&2
  exit 2
fi
VAULT_CRASH_KILLS="$kills" VAULT_CRASH_SEED="${2:-}" "$tests" --gtest_filter='*CrashConsistency.*' | grep -E '^crash run:|OK|FAILED|Failure|error'
