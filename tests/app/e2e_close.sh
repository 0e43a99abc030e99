#!/usr/bin/env bash
# A start without "config.toml", then a close request: the system log's start-up lines, the
# shutdown's console lines in order, exit status 0 and "syslog.txt" ending with the shutdown's
# lines. The waits are generous: the runs share the machine with the rest of the suite.
#   e2e_close.sh VELMORA SEND_CLOSE XENV
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup

start_program first
wait_until 30 window_of "$PID" || fail "no window within 30 s"
wait_until 30 grep -q '^"CurrentSession"$' "$WORK/first.out" || fail "the session did not start"
window=$(window_of "$PID")
# The consumer opens right after the session; give it a moment.
sleep 0.5

"$SEND_CLOSE" "$window"
status=0
wait_exit "$PID" 15 || status=$?
[ "$status" = 0 ] || fail "exit status $status"

in_order "$WORK/first.out" \
  "closing!" \
  "has successfully sent a close message." \
  "timer thread has been closed!" \
  "send_back thread has been closed!" \
  "query_ft thread has been closed!" \
  "pass8: has successfully disabled a provider." \
  "pass9: closed a trace." \
  "pass10" \
  "proctrace thread has been closed!" \
  "終了処理に入ります"

log="$WORK/first/syslog.txt"
[ -f "$log" ] || fail "no syslog.txt"
# config.toml is missing: the loader's error text comes first, then the window line.
sed -n 2p "$log" | grep -q '^window: 初期化しました([0-9]*ms)$' ||
  fail "the log does not start with the loader's error and the window line"
in_order "$log" \
  "$(head -n1 "$log")" \
  "$(grep -m1 '^window: ' "$log")" \
  "$(grep -m1 '^device: ' "$log")" \
  "$(grep -m1 '^backend API: ' "$log")" \
  "pass1: sessionを初期化しました" "pass2" "pass3: sessionを開始しました" \
  "pass4: provider(default)を有効にしました" \
  "pass5: loggerを初期化しました" "pass6" "pass7"
# The capture's own closing lines may come in between; the default chart adds none after.
sed -n '/^終了メッセージを送信しました。$/,$p' "$log" >"$WORK/tail.txt"
[ "$(tail -n1 "$log")" = "proctraceスレッドを正常に終了しました。" ] || fail "syslog.txt ends otherwise"
in_order "$WORK/tail.txt" \
  "終了メッセージを送信しました。" \
  "timerスレッドを正常に終了しました。" \
  "send_backスレッドを正常に終了しました。" \
  "query_ftスレッドを正常に終了しました。" \
  "pass8: providerを正常に無効にしました。" \
  "pass9: traceを正常に終了しました。" \
  "pass10: etwを正常に終了しました。" \
  "proctraceスレッドを正常に終了しました。"
echo "e2e close: ok"
