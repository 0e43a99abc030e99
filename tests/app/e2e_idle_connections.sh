#!/usr/bin/env bash
# Idle connections cannot starve the program: under a descriptor limit of 1,024, a same-user
# process opens 1,100 connections to the trace consumer's socket and sends nothing on them. A
# program that starts presenting after that is still measured and recorded, Save on the Config
# page still writes "config.toml", and the close ends the program as usual: exit status 0, the
# result file with the recorded values.
#   e2e_idle_connections.sh VELMORA SEND_CLOSE XENV EMITTER HOLD_IDLE
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 EMITTER=$4 HOLD_IDLE=$5
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/window_lib.sh"
export XENV_DESKTOP=grey # the pages are told apart by their boxes over a plain desktop
e2e_setup

# The usual soft limit; the helper raises its own up to the hard one.
ulimit -S -n 1024
start_program app
wait_until 30 window_of "$PID" || fail "no window within 30 s"
window=$(window_of "$PID")
geometry "$window" || fail "xwininfo gave no geometry for $window"
wait_until 30 grep -q '^"CurrentSession"$' "$WORK/app.out" || fail "the session did not start"
sessions=$XDG_RUNTIME_DIR/velmora-trace/sessions/CurrentSession
wait_until 10 compgen -G "$sessions/c-*.sock" || fail "no consumer socket in $sessions"
socket=$(compgen -G "$sessions/c-*.sock" | head -n1)

"$HOLD_IDLE" "$socket" 1100 >"$WORK/hold.out" 2>&1 &
PIDS="${PIDS:-} $!"
wait_until 60 grep -qx 'holding 1100' "$WORK/hold.out" || fail "the idle connections were not opened"

"$EMITTER" --provider dxgkrnl --fps 100 --seconds 600 >"$WORK/emitter.out" 2>&1 &
emitter=$!
PIDS="${PIDS:-} $emitter"
record_the_presenting_program
sleep 4  # the recording holds the values shown once a second
click 225 113 # "Config", bottom right of Main
wait_until 10 shows config dark $PROGRAM_BOX || fail "a click on Config did not show Config"
click 225 113 # "Save", bottom right of Config
ours "$emitter" || fail "the emitter ended: $(cat "$WORK/emitter.out")"

status=0
within 10 "$SEND_CLOSE" "$window" || fail "no close request could be sent"
wait_exit "$PID" 20 || status=$?
[ "$status" = 0 ] || fail "exit status $status"
log=$WORK/app/syslog.txt
grep -qx '設定を記録しました' "$log" || fail "Save failed: $(grep '^設定' "$log" || echo 'no line')"
printf '%s\n' 'api = "default"' 'provider = "default"' 'encode = "UTF-8"' '' '[fps_threshold]' '' \
  '[graphics]' 'api = "default"' 'chart = "default"' 'msaa = 4' >"$WORK/defaults.toml"
cmp -s "$WORK/defaults.toml" "$WORK/app/config.toml" ||
  fail "config.toml holds '$(cat "$WORK/app/config.toml" 2>/dev/null)'"
shutdown_on_console "$WORK/app.out"
recording_saved app
echo "e2e idle connections: ok ($RECORDED values)"
