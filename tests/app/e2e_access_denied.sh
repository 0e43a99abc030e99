#!/usr/bin/env bash
# A trace system that refuses access (its folder belongs to another user): the window opens,
# then "Error: ErrorAccessDenied" on the error stream and exit status 1.
#   e2e_access_denied.sh VELMORA SEND_CLOSE XENV
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup

mkdir -m 700 "$XDG_RUNTIME_DIR/velmora-trace"
chown 65534:65534 "$XDG_RUNTIME_DIR/velmora-trace"

start_program denied
status=0
wait_exit "$PID" 10 || status=$?
[ "$status" = 1 ] || fail "exit status $status"
[ "$(tail -n1 "$WORK/denied.err")" = "Error: ErrorAccessDenied" ] || fail "no access-denied error"
grep -qx "panic in ControlTraceA#1" "$WORK/denied.err" || fail "the stop by name did not fail"
[ ! -e "$WORK/denied/syslog.txt" ] || fail "syslog.txt written on the error exit"
echo "e2e access denied: ok"
