#!/usr/bin/env bash
# Choosing another provider while the program runs, with real clicks, over a plain grey desktop:
# the settings name d3d9; a program presents through the kernel's graphics provider, which d3d9
# does not see, so the Config page's program list opens empty. The user chooses "default" (the
# kernel's provider under its own name): the list then holds the presenting program, which the
# user picks; the log says d3d9 was disabled, default enabled and the program chosen.
#   e2e_provider_switch.sh VELMORA SEND_CLOSE XENV EMITTER [SHOTS]
# With SHOTS (a folder) the screenshots are kept there.
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 EMITTER=$4 SHOTS=${5:-}
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/window_lib.sh"
SHOT_PREFIX=provider_switch_
export XENV_DESKTOP=grey
e2e_setup

"$EMITTER" --provider dxgkrnl --fps 60 --seconds 600 >"$WORK/emitter.out" 2>&1 &
PIDS="${PIDS:-} $!"
mkdir -p "$WORK/app"
printf 'provider = "d3d9"\n' >"$WORK/app/config.toml"
start_program app
wait_until 30 window_of "$PID" || fail "no window within 30 s"
window=$(window_of "$PID")
geometry "$window" || fail "xwininfo gave no geometry for $window"
wait_until 30 grep -q '^"CurrentSession"$' "$WORK/app.out" || fail "the session did not start"
sleep 1 # the consumer opens right after the session, and would name the emitter on its events

# Each click waits until the page shows what it needs: the program list's field is as wide as its
# longest option, and as narrow as its label "0" while it lists nothing, so the field at 100,34
# is there only once the capture has named a program (and the page has been built since); and a
# list's option is clicked once the list is drawn open.
PROVIDER_BOX="40 12 55 4" # inside the provider list's box, first row
click 225 113 # "Config", bottom right
wait_until 10 shows config dark $PROVIDER_BOX || fail "a click on Config did not open the page"
click 55 34 # the program list's narrow field: open, it shows no option
shot programs_d3d9 || fail "no screenshot programs_d3d9"
light programs_d3d9 $OPTION_BOX || fail "with d3d9 the program list already lists a program"
light programs_d3d9 $PROGRAM_BOX ||
  fail "with d3d9 the program list's field is as wide as a program's name"
click 100 34 # beside it: closes it

click 70 9 # the provider list
wait_until 10 shows providers_open dark $PROVIDERS_OPEN_BOX ||
  fail "a click on the provider list did not open it"
click 70 90 # its fourth option: "default"
wait_until 10 shows providers_chosen light $PROVIDERS_OPEN_BOX ||
  fail "the provider list stayed open after the choice"
wait_until 30 stirred_shows programs_named dark $PROGRAM_BOX ||
  fail "30 s after choosing default the program list lists no program"
click 100 34 # the program list
wait_until 10 shows programs_default dark $OPTION_BOX ||
  fail "a click on the program list did not open it"
click 100 54 # its first option: the emitter, the only program that presents
wait_until 10 shows program_chosen light $OPTION_BOX ||
  fail "the program list stayed open after the choice"

within 10 "$SEND_CLOSE" "$window" || fail "no close request could be sent"
status=0
wait_exit "$PID" 20 || status=$?
[ "$status" = 0 ] || fail "exit status $status"
log="$WORK/app/syslog.txt"
[ -f "$log" ] || fail "no syslog.txt"
in_order "$log" \
  "pass4: provider(d3d9)を有効にしました" \
  "provider(d3d9): を正常に無効にしました" \
  "provider(default): を正常に有効にしました" \
  "present_emitterを測定します"
echo "e2e provider switch: ok"
