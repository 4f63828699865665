#!/usr/bin/env bash
# Builds the fuzz targets (in the asan preset's tree: clang, libFuzzer, AddressSanitizer + UBSan)
# and runs them side by side, each for a bounded time from its seed corpus; fails on any crash,
# leak, timeout or broken property. Usage: scripts/fuzz.sh [seconds per target, default 20].
# VAULT_FUZZ_BUILD_DIR overrides the build folder; VAULT_FUZZ_TARGETS picks targets;
# VAULT_FUZZ_GROW=1 merges what a clean run found into the committed corpus (long runs only).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
build_dir="${VAULT_FUZZ_BUILD_DIR:-build/asan}"

bash scripts/install-deps.sh
cmake --preset asan -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target vault_fuzz_targets

# Target and the longest input worth trying (a vault or backup needs room for a payload).
declare -A MAX_LEN=(
  [payload_reader_fuzz]=8192
  [vault_open_fuzz]=8192
  [vault_header_fuzz]=128
  [backup_package_fuzz]=4096
  [backup_manifest_fuzz]=1024
  [totp_input_fuzz]=1024
  [percent_decode_fuzz]=512
  [base32_decode_fuzz]=512
  [item_input_fuzz]=4096
  [settings_reader_fuzz]=512
  [command_args_fuzz]=4096
)
targets="${VAULT_FUZZ_TARGETS:-${!MAX_LEN[*]}}"

# Found inputs go to a scratch folder; the committed seeds are only read.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# One target: its run, then (with VAULT_FUZZ_GROW=1) the merge of what it found into the seeds.
fuzz_one() {
  local target="$1" name="${1%_fuzz}"
  mkdir -p "$work/$name" "$build_dir/fuzz/artifacts/$name"
  if ! "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len="${MAX_LEN[$target]}" -print_final_stats=1 \
        -artifact_prefix="$build_dir/fuzz/artifacts/$name/" \
        "$work/$name" "fuzz/corpus/$name" >"$work/$name.log" 2>&1; then
    return 1
  fi
  if [ "${VAULT_FUZZ_GROW:-0}" = 1 ]; then
    # Only inputs that add coverage join the seeds.
    "$build_dir/fuzz/$target" -merge=1 -max_len="${MAX_LEN[$target]}" -rss_limit_mb=2048 \
      "fuzz/corpus/$name" "$work/$name" >"$work/$name.merge.log" 2>&1
  fi
}

# Side by side: the run is as long as one target's, whatever the count of targets.
declare -A pids=()
for target in $(printf '%s\n' $targets | sort); do
  fuzz_one "$target" &
  pids[$target]=$!
done
failed=()
for target in $(printf '%s\n' "${!pids[@]}" | sort); do
  name="${target%_fuzz}"
  echo "== $target (${seconds}s)"
  if ! wait "${pids[$target]}"; then
    tail -n 60 "$work/$name.log"
    echo "!! $target failed; the input is in $build_dir/fuzz/artifacts/$name/"
    failed+=("$target")
    continue
  fi
  grep -E 'cov: [0-9]+ ft: ' "$work/$name.log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)|^Done' "$work/$name.log" || true
  if [ "${VAULT_FUZZ_GROW:-0}" = 1 ]; then
    echo "corpus: $(ls "fuzz/corpus/$name" | wc -l) inputs"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "Fuzzing: every target ran clean."
