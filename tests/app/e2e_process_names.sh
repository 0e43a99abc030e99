#!/usr/bin/env bash
# Presenting programs that are hard to name, with real clicks: one whose file name holds a line
# feed, and one whose path is too long for the capture's name buffer. On the Config page the first
# is listed while it runs, never taken for ended, and can be chosen; the second is logged once,
# not once per present, and once more after a provider switch, since every process is new then.
#   e2e_process_names.sh VELMORA SEND_CLOSE XENV EMITTER
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 EMITTER=$4
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/window_lib.sh"
e2e_setup

lf_name=$'new\nline.exe'
mkdir "$WORK/lf"
cp "$EMITTER" "$WORK/lf/$lf_name"
long_dir="$WORK/long"
for _ in 1 2 3 4; do long_dir+=/$(printf 'd%.0s' $(seq 200)); done
mkdir -p "$long_dir"
cp "$EMITTER" "$long_dir/long.exe"
(( ${#long_dir} > 800 )) || fail "the long path is only ${#long_dir} bytes"

"$WORK/lf/$lf_name" --provider dxgkrnl --fps 500 --seconds 60 >"$WORK/lf.out" 2>&1 &
PIDS="${PIDS:-} $!"
"$long_dir/long.exe" --provider dxgkrnl --fps 1000 --seconds 60 >"$WORK/long.out" 2>&1 &
PIDS="${PIDS:-} $!"
start_program app
wait_until 30 window_of "$PID" || fail "no window within 30 s"
window=$(window_of "$PID")
geometry "$window" || fail "xwininfo gave no geometry for $window"
wait_until 30 grep -q '^"CurrentSession"$' "$WORK/app.out" || fail "the session did not start"
sleep 2 # a thousand presents a second of the long-named program reach the capture

click 225 113 # "Config", bottom right: the page prunes ended processes on every build
sleep 1
click 100 34 # the program list, second row
shot program_list || fail "no screenshot program_list"
click 100 54 # its first option: the program with the line feed, the only one named
click 60 8   # the provider list, first row
click 80 90  # its last option, "default", the provider already on: it is switched off and on
sleep 2

within 10 "$SEND_CLOSE" "$window" || fail "no close request could be sent"
status=0
wait_exit "$PID" 10 || status=$?
[ "$status" = 0 ] || fail "exit status $status"
log="$WORK/app/syslog.txt"
[ -f "$log" ] || fail "no syslog.txt"

failed='QueryProcessName 失敗しました: 24'
echo "syslog.txt: $(grep -c '^exitcode ' "$log" || true) exitcode lines," \
  "$(grep -c "^$failed\$" "$log" || true) \"$failed\" lines"
! grep -q '^exitcode ' "$log" || fail "a running program was taken for ended"
awk 'prev == "new" && $0 == "line.exeを測定します" { found = 1 } { prev = $0 } END { exit !found }' \
  "$log" || fail "the program with the line feed was not chosen"
# The switch forgets every process: from its disable line on, the next present names again.
awk -v failed="$failed" '
  $0 == "provider(default): を正常に無効にしました" { switched = 1 }
  $0 == failed { n[switched + 0]++ }
  END { exit !(n[0] == 1 && n[1] == 1) }' "$log" ||
  fail "not one naming failure before the switch and one after it"
echo "e2e process names: ok"
