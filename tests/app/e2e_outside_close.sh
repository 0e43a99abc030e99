#!/usr/bin/env bash
# A close from outside is the window's close: for each signal of the table, the program
# measures a presenting program, records, and gets the signal. A signal ends it as the close
# button does: exit status 0, the result file with the recorded values, the shutdown's console
# lines in order and "syslog.txt" ending with the shutdown's lines.
#   e2e_outside_close.sh VELMORA SEND_CLOSE XENV EMITTER
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 EMITTER=$4
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/window_lib.sh"
export XENV_DESKTOP=grey # the pages are told apart by their boxes over a plain desktop
e2e_setup

"$EMITTER" --provider dxgkrnl --fps 100 --seconds 600 >"$WORK/emitter.out" 2>&1 &
PIDS="${PIDS:-} $!"

# signal_run SIGNAL: one run ended by SIGNAL during a recording.
signal_run() {
  local signal=$1 name=${1,,} window status=0
  start_program "$name"
  wait_until 30 window_of "$PID" || fail "$name: no window within 30 s"
  window=$(window_of "$PID")
  geometry "$window" || fail "$name: xwininfo gave no geometry for $window"
  wait_until 30 grep -q '^"CurrentSession"$' "$WORK/$name.out" || fail "$name: the session did not start"
  record_the_presenting_program
  # The recording holds the values shown once a second.
  sleep 4
  kill -s "$signal" "$PID"
  wait_exit "$PID" 20 || status=$?
  [ "$status" = 0 ] || fail "$name: exit status $status after $signal"
  shutdown_on_console "$WORK/$name.out"
  # The recording ended with the close: its file holds the values.
  recording_saved "$name"
  # Its summary is not in the log: the close ended it.
  ! grep -q '^Avg: ' "$WORK/$name/syslog.txt" || fail "$name: a summary in syslog.txt"
  # No session is left in the trace system.
  [ -z "$(ls "$XDG_RUNTIME_DIR/velmora-trace/sessions" 2>/dev/null)" ] || fail "$name: a session is left"
  echo "$name: ok ($RECORDED values)"
}

for signal in TERM INT HUP; do
  signal_run "$signal"
done

echo "e2e outside close: ok"
