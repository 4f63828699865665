#!/usr/bin/env bash
# The real program under a virtual display (run through with_display.sh): the window, the page
# with its policy, commands through the bridge, the single instance, the clipboard and the exit.
# Usage: program_test.sh PROBE PROGRAM CLIPBOARD_PEEK SCREENSHOT
set -uo pipefail
probe=$1 program=$2 peek=$3 screenshot=$4
title="Tarvokseal Portable Vault"
log=$(mktemp)
failures=0
check() {  # check NAME CONDITION...
  local name=$1; shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
field() { python3 -c 'import json,sys; v=json.loads(sys.argv[1]); [v := v[k] if not k.isdigit() else v[int(k)] for k in sys.argv[2].split(".") if k]; print(json.dumps(v, sort_keys=True))' "$1" "$2"; }
wait_for() {  # wait_for PATTERN SECONDS
  for _ in $(seq 1 $(($2 * 10))); do grep -q "$1" "$log" && return 0; sleep 0.1; done; return 1
}

data_dir="$XDG_DATA_HOME/com.tarvokseal.vault"
"$probe" >"$log" 2>&1 &
pid=$!
check "the window appears" wait_for '^PROBE-WINDOW' 30
check "the data folder is not created at start-up" test ! -e "$data_dir"
check "the program writes no core file and cannot be traced or read" wait_for '^PROBE-DUMPS dumpable=0 core=0/0$' 10
check "the page answers the probe" wait_for '^PROBE {' 60
result=$(sed -n 's/^PROBE //p' "$log" | head -1)
echo "probe: $result"
# Read the clipboard at once: the copy's 20 s clearing must not beat a slow machine to it.
peeked=$("$peek")

expect() {  # expect NAME PATH JSON
  local got; got=$(field "$result" "$2" 2>/dev/null)
  if [ "$got" == "$3" ]; then echo "ok   $1"; else echo "FAIL $1: $2 is $got, expected $3"; failures=$((failures + 1)); fi
}
expect "page served from the embedded scheme" url '"tarvokseal://localhost/index.html"'
expect "entry page title" title "\"$title\""
expect "inline theme script ran under its hash" theme '"light"'
expect "bridge is frozen" bridgeFrozen true
expect "bridge offers exactly three operations" bridgeKeys '"invoke,subscribe,unsubscribe"'
expect "bridge cannot be replaced" bridgeReplaceable false
expect "an inline script without the hash is refused" inlineRan false
expect "policy violations reported" violations '["frame-src", "script-src-elem"]'
expect "vault_status round-trips" firstStatus '{"ok": true, "value": {"exists": false, "unlocked": false}}'
expect "an unknown command is refused" unknown.ok false
expect "a malformed argument object is the shell's text" malformed '{"error": "Invalid arguments for command unlock: expected an object.", "ok": false}'
expect "another shell operation is refused" refusedOperation '{"error": "The shell does not permit this operation.", "ok": false}'
expect "no new window opens" windowOpen true
expect "subscribe answers a number" subscriptionId '"number"'
expect "create_vault" created '{"ok": true, "value": null}'
expect "lock" lock '{"ok": true, "value": null}'
expect "the locked event reaches the page" lockedEvents '[null]'
expect "unlock" unlock '{"ok": true, "value": null}'
expect "a wrong password is the back end's error object" wrongPassword '{"error": {"code": "WrongPasswordOrDamaged", "message": "Wrong password, or the file is damaged."}, "ok": false}'
expect "save_item" saved true
expect "copy_field answers the clearing time" copy '{"ok": true, "value": {"clearsInSeconds": 20}}'
expect "the backup's save dialog opens in a process that is not dumpable" exportDialog '{"ok": true, "value": {"saved": false}}'
check "the file dialog was on screen" grep -q '^PROBE-FILE-DIALOG ' "$log"
expect "the interface mounted" appMounted true
check "Ctrl+plus twice then Ctrl+minus zooms the page to 110%" wait_for '^PROBE-ZOOM 1.10' 10
check "navigation to another origin is blocked" wait_for '^PROBE-URI tarvokseal://localhost/index.html' 10

echo "$peeked" | sed 's/^/clipboard: /'
check "the clipboard holds the copied value" grep -qx 'text=Pr0be-Secret!' <<<"$peeked"
check "the clipboard carries the password-manager hint" grep -qx 'hint=secret' <<<"$peeked"
check "the primary selection is untouched" grep -qx 'primary=<none>' <<<"$peeked"

window_line=$(xwininfo -root -tree | grep -F "\"$title\"" | grep -v ' 1x1+' )
echo "window: $window_line"
check "exactly one window titled with the product name" test "$(grep -c . <<<"$window_line")" -eq 1
check "the window is 1040x680" grep -q ' 1040x680+' <<<"$window_line"
window_id=$(awk '{print $1}' <<<"$window_line")
check "the window cannot be made smaller than 720x480" \
  grep -q 'program specified minimum size: 720 by 480' <<<"$(xprop -id "$window_id" WM_NORMAL_HINTS)"
icon_hint=$(xprop -id "$window_id" -notype _NET_WM_ICON | head -c 200)
echo "icon: ${icon_hint:0:80}"
check "the window carries the program's 32x32 icon" grep -Eq '_NET_WM_ICON = (32, 32,|.*Icon \(32 x 32\))' <<<"$icon_hint"

timeout 20 "$program" --some-argument "a file.txt"
second_status=$?
check "a second launch exits 0" test "$second_status" -eq 0
sleep 0.5
check "the second launch left one window" test "$(xwininfo -root -tree | grep -F "\"$title\"" | grep -vc ' 1x1+')" -eq 1
check "the first instance is still running" kill -0 "$pid"

import -window root "$screenshot" && echo "screenshot: $screenshot"

kill -TERM "$pid"
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid"
exit_status=$?
check "the program exits 0 when asked to end" test "$exit_status" -eq 0
peeked=$("$peek")
check "the exit cleared the copied value from the clipboard" grep -qx 'text=<none>' <<<"$peeked"
check "the vault file is in the data folder" test -f "$data_dir/vault.bin"

# A second start finds the theme that the page stored.
PROBE_THEME_ONLY=1 "$probe" >"$log" 2>&1 &
pid=$!
check "the restarted page answers the probe" wait_for '^PROBE {' 60
theme=$(sed -n 's/^PROBE //p' "$log" | head -1)
check "local storage kept the theme across a restart" test "$theme" == '{"theme":"dark","stored":"dark"}'
kill -TERM "$pid"; wait "$pid"

if [ "$failures" -ne 0 ]; then echo "--- program output"; cat "$log"; fi
rm -f "$log"
exit $((failures > 0))
