#!/usr/bin/env bash
# What goes wrong outside the program while it records loses nothing: for each row, the program
# measures a presenting program and records when the fault comes.
#   - Standard output is a pipe whose reader has gone: the console's lines are dropped, and the
#     close later ends the program as usual (exit status 0).
#   - The display server goes away: one line on the error stream names the display, and the
#     program exits with a failure status, by itself and soon.
# Either way the result file holds the recorded values and "syslog.txt" ends with the shutdown's
# lines.
#   e2e_outside_faults.sh VELMORA SEND_CLOSE XENV EMITTER
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 EMITTER=$4
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/window_lib.sh"
export XENV_DESKTOP=grey # the pages are told apart by their boxes over a plain desktop
e2e_setup

"$EMITTER" --provider dxgkrnl --fps 100 --seconds 600 >"$WORK/emitter.out" 2>&1 &
PIDS="${PIDS:-} $!"

# running_session: the program's trace consumer listens (its console may not be readable).
running_session() {
  compgen -G "$XDG_RUNTIME_DIR/velmora-trace/sessions/CurrentSession/c-*.sock" >/dev/null
}

# record NAME: on the running program's window, the emitter is chosen and recorded for 4 s.
record() {
  local name=$1 window
  wait_until 30 window_of "$PID" || fail "$name: no window within 30 s"
  window=$(window_of "$PID") || fail "$name: the window went away (the program ended?)"
  geometry "$window" || fail "$name: xwininfo gave no geometry for $window"
  wait_until 30 running_session || fail "$name: the session did not start"
  record_the_presenting_program
  sleep 4 # the recording holds the values shown once a second
  ours "$PID" || fail "$name: the program ended during the recording"
}

# Standard output into a pipe that a reader leaves after the first byte.
mkdir "$WORK/pipe"
mkfifo "$WORK/pipe.fifo"
head -c 1 <"$WORK/pipe.fifo" >"$WORK/pipe.head" &
reader=$!
PIDS="$PIDS $reader"
(cd "$WORK/pipe" && exec "$VELMORA" >"$WORK/pipe.fifo" 2>"$WORK/pipe.err") &
PID=$!
PIDS="$PIDS $PID"
wait_until 30 eval '! ours $reader' || fail "pipe: the reader did not leave"
record pipe
window=$(window_of "$PID") || fail "pipe: the window went away (the program ended?)"
within 10 "$SEND_CLOSE" "$window" || fail "pipe: no close request could be sent"
status=0
wait_exit "$PID" 20 || status=$?
[ "$status" = 0 ] || fail "pipe: exit status $status"
recording_saved pipe
echo "pipe: ok ($RECORDED values)"

# The display server ends during a recording.
start_program display
record display
within 30 "$XENV" end-server "$DISPLAY" || fail "display: the X server could not be ended"
status=0
wait_exit "$PID" 20 || status=$?
[ "$status" != 0 ] || fail "display: exit status 0 without a display"
grep -qxF "window: the connection to display \"$DISPLAY\" was lost" "$WORK/display.err" ||
  fail "display: no line on the error stream naming the display"
recording_saved display
echo "display: ok ($RECORDED values)"
echo "e2e outside faults: ok"
