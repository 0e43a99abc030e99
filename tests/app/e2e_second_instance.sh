#!/usr/bin/env bash
# A second instance started while the first runs stops the first's session by name and starts
# its own; both close normally, in either order, without hanging.
#   e2e_second_instance.sh VELMORA SEND_CLOSE XENV
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup

start_program first
first=$PID
wait_until 30 window_of "$first" || fail "no first window"
wait_until 30 grep -q '^"CurrentSession"$' "$WORK/first.out" || fail "the first session did not start"
sleep 0.5

start_program second
second=$PID
wait_until 30 window_of "$second" || fail "no second window"
wait_until 30 grep -q '^"CurrentSession"$' "$WORK/second.out" || fail "the second session did not start"
grep -qx "an existent session has successfuly closed. ()" "$WORK/second.err" ||
  fail "the second did not stop the first's session"
sleep 0.5

within 10 "$SEND_CLOSE" "$(window_of "$first")" || fail "no close request could be sent"
status=0
wait_exit "$first" 15 || status=$?
[ "$status" = 0 ] || fail "first: exit status $status"
kill -0 "$second" 2>/dev/null || fail "the second ended with the first"

within 10 "$SEND_CLOSE" "$(window_of "$second")" || fail "no close request could be sent"
status=0
wait_exit "$second" 15 || status=$?
[ "$status" = 0 ] || fail "second: exit status $status"

for run in first second; do
  in_order "$WORK/$run.out" "closing!" "has successfully sent a close message." \
    "timer thread has been closed!" "send_back thread has been closed!" \
    "query_ft thread has been closed!" "pass10" "proctrace thread has been closed!" \
    "終了処理に入ります"
  [ -f "$WORK/$run/syslog.txt" ] || fail "$run: no syslog.txt"
done
in_order "$WORK/second/syslog.txt" "pass1: sessionを初期化しました" "他のsessionを正常に終了しました()" \
  "pass2" "pass3: sessionを開始しました" "pass7" \
  "pass8: providerを正常に無効にしました。" "pass9: traceを正常に終了しました。"
echo "e2e second instance: ok"
