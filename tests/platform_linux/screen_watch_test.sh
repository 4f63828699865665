#!/usr/bin/env bash
# tarvokseal-screen-watch on a real X window (an xmessage of known size): a command that meets
# an X error, or names a picture kept for what a wait saw, answers "error ..." and the next
# command is still served; a window that does not exist, or a display that goes away, ends it
# at once with a message.
# Usage (under with_display.sh): screen_watch_test.sh WATCHER
set -uo pipefail
watcher=$1
ANSWER_WAIT_S=10
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
scratch=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$scratch"' EXIT

# One command to the watcher on fds $1 (its input) and $2 (its output); its answer line in
# $answer, "(no answer)" from a watcher that has ended or stays silent.
ask() {
  answer="(no answer)"
  { echo "$3" >&"$1"; } 2>/dev/null || return 0
  IFS= read -r -t "$ANSWER_WAIT_S" answer <&"$2" || answer="(no answer)"
}

# Each "command|pattern of its answer", in order, to the watcher on fds $1 and $2.
check() {
  local in=$1 out=$2 case command want
  shift 2
  for case in "$@"; do
    command=${case%%|*} want=${case#*|}
    ask "$in" "$out" "$command"
    echo "$command -> $answer"
    # shellcheck disable=SC2053 # the answer's pattern
    [[ $answer == $want ]] || fail "'$command' answered '$answer', want '$want'"
  done
}

xmessage -name screen-watch-test -geometry 120x60+0+0 "screen watch" &
window_pid=$!
pids+=("$window_pid")
window=$(timeout "$ANSWER_WAIT_S" xdotool search --sync --onlyvisible --classname "^screen-watch-test$" | head -n 1)
[[ -n $window ]] || { echo "FAIL: the xmessage window never showed"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window: ${WIDTH}x${HEIGHT}"

# Bash unsets a coprocess's pid and fd variables once it has reaped it, which can come before
# the test reads its last answer or waits for it: the test keeps its own copies.
coproc WATCH { timeout 60 "$watcher" "$window" 2>&1; }
watcher_pid=$WATCH_PID
exec {watch_in}>&"${WATCH[1]}" {watch_out}<&"${WATCH[0]}"
fd=${WATCH[1]} && exec {fd}>&-
fd=${WATCH[0]} && exec {fd}<&-
check "$watch_in" "$watch_out" \
  "grab inside 0 0 20 20|ok" \
  "grab past $((WIDTH - 10)) $((HEIGHT - 10)) 40 40|error BadMatch*in X_GetImage" \
  "grab corner 0 0 10 10|ok" \
  "grab beyond $((WIDTH + 50)) 0 5 5 200 1000|error BadMatch*in X_GetImage" \
  "key Shift_L corner 500|shown *" \
  "key Shift_L last 500|error last *" \
  "key Shift_L changed 500|error changed *" \
  "click 2 2 last 500|error last *" \
  "grab last 0 0 5 5|error last *" \
  "grab changed 0 0 5 5|error changed *" \
  "save last /dev/null|ok" \
  "save corner /dev/null|ok"

# The window closes under the watcher.
kill "$window_pid"
for _ in $(seq 50); do xwininfo -id "$window" >/dev/null 2>&1 || break; sleep 0.1; done
check "$watch_in" "$watch_out" \
  "focus|error BadWindow*" \
  "key Shift_L corner 500|error Bad*" \
  "grab gone 0 0 5 5|error BadDrawable*in X_GetImage" \
  "type a|ok"
exec {watch_in}>&-
wait "$watcher_pid"
status=$?
[[ $status == 0 ]] || fail "the watcher ended with status $status after its input closed"

out=$(timeout "$ANSWER_WAIT_S" "$watcher" 0x1 </dev/null 2>&1)
status=$?
echo "a missing window -> status $status: $out"
[[ $status == 1 && $out == *"no window 0x1: BadWindow"* ]] ||
  fail "a missing window: status $status, want 1 and 'no window 0x1: BadWindow ...'"

# A display of its own that goes away under the watcher.
Xvfb -displayfd 5 -nolisten tcp -screen 0 64x64x24 5>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
pids+=("$xvfb_pid")
for _ in $(seq 100); do [[ -s $scratch/display ]] && break; sleep 0.1; done
lost=:$(cat "$scratch/display")
root=$(DISPLAY=$lost xwininfo -root | awk '/Window id:/ {print $4}')
coproc LOST { DISPLAY=$lost timeout 60 "$watcher" "$root" 2>&1; }
lost_watcher_pid=$LOST_PID
exec {lost_in}>&"${LOST[1]}" {lost_out}<&"${LOST[0]}"
fd=${LOST[1]} && exec {fd}>&-
fd=${LOST[0]} && exec {fd}<&-
check "$lost_in" "$lost_out" "grab all 0 0 64 64|ok"
kill "$xvfb_pid"
wait "$xvfb_pid"
check "$lost_in" "$lost_out" "grab all 0 0 64 64|tarvokseal-screen-watch: lost the X display"
wait "$lost_watcher_pid"
status=$?
echo "a lost display -> status $status"
[[ $status == 3 ]] || fail "a lost display: status $status, want 3"

((failures == 0)) && echo "all screen watch cases hold"
exit $((failures > 0))
