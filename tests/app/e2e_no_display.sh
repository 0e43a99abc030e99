#!/usr/bin/env bash
# A start with DISPLAY naming a display that does not exist: the program stops with a failure
# status, and its error stream says why: "window: ", the window library's reason and the display
# it could not open (not that the window lacks X11, as when the library fell back to another
# video driver).
#   e2e_no_display.sh VELMORA SEND_CLOSE XENV
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup_without_display

# A display number no server holds (no lock file, no socket).
n=987
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
export DISPLAY=:$n

start_program nodisplay
status=0
wait_exit "$PID" 10 || status=$?
[ "$status" != 0 ] || fail "exit status 0 without a display"

err="$WORK/nodisplay.err"
grep -q 'not an X11 window' "$err" && fail "the failure is reported as a window without X11"
grep -qxF "window: x11 not available: cannot open display \":$n\"" "$err" ||
  fail "no line naming the display that cannot be opened"
echo "ok: status $status, $(cat "$err")"
