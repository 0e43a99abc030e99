#!/usr/bin/env bash
# The window minimised: velmora_scripted shows 60.00 on Main, is minimised for 3 s, during which
# it prints nothing but "none fps" (on Windows a layered window refuses every frame it is given while
# minimised), and once restored shows 60.00 again and, on a click, the Config page; a close request then ends it with status 0,
# and nothing it printed names a surface error.
#   minimized.sh PROGRAM LINUX_BUILD XENV [SHOTS]
# PROGRAM: the Linux velmora_scripted, or velmora_scripted.exe beside its DLLs, which runs under
# Wine in the prefix of VELMORA_WINEPREFIX (see tests/support/wine_run.sh). LINUX_BUILD: the
# Linux helpers (send_close_request, read_shown_values); with SHOTS (a folder) the screenshots
# are kept there.
set -euo pipefail
PROGRAM=$1 LINUX=$2 XENV=$3 SHOTS=${4:-}
source "$(dirname "$0")/window_setup.sh" minimized_
RUN=()
# minimize / restore: as the user does it, from the taskbar on Windows, through the window
# manager on X11.
minimize() { within 10 xdotool windowminimize "$window"; }
restore() { within 10 xdotool windowactivate "$window" 2>/dev/null || within 10 xdotool windowmap "$window"; }
if [[ $PROGRAM = *.exe ]]; then
  RUN=("$WINE_RUN")
  unset VELMORA_GPU_LIB # the Linux library's path; the Windows program loads the DLL beside it
  SHOW_WINDOW=$(dirname "$PROGRAM")/show_window.exe
  minimize() { timeout 60 "$WINE_RUN" "$SHOW_WINDOW" Velmora minimize; }
  restore() { timeout 60 "$WINE_RUN" "$SHOW_WINDOW" Velmora restore; }
fi

mkdir -p "$WORK/app"
(cd "$WORK/app" && exec "${RUN[@]}" "$PROGRAM" >"$WORK/app.out" 2>"$WORK/app.err") &
PID=$!
PIDS="$PID"

hidden() { ! program_window; }
wait_until 60 program_window || fail "no window within 60 s"
window_place
# What it printed, but for Wine's own lines and "none fps", which a second without a value
# brings whether the window is shown or not.
printed() {
  cat "$WORK/app.out" "$WORK/app.err" | tr -d '\r' | grep -Ev ':(fixme|err|warn):|^none fps$' || true
}

wait_until 30 main_shows_60 before || fail "Main shows $(shown_values before), not 60.00 60.00"
window=$(program_window)
minimize || fail "the window could not be minimised"
wait_until 10 hidden || fail "the window is still shown 10 s after it was minimised"
printed >"$WORK/printed_before.txt"
sleep 3
printed >"$WORK/printed_after.txt"
kill -0 "$PID" 2>/dev/null || fail "the program ended while minimised"
if ! cmp -s "$WORK/printed_before.txt" "$WORK/printed_after.txt"; then
  fail "printed while minimised: $(diff "$WORK/printed_before.txt" "$WORK/printed_after.txt" | head -5)"
fi

restore || fail "the window could not be restored"
wait_until 10 program_window || fail "the window is not shown again 10 s after it was restored"
wait_until 10 main_shows_60 restored || fail "restored, Main shows $(shown_values restored), not 60.00 60.00"
# Drawn anew, not only the last frame shown again: a click on "Config" opens that page, whose
# program list is a dark box where Main has nothing but background.
click 225 113
wait_until 10 shows config dark $PROGRAM_BOX ||
  fail "restored, a click on Config did not show the Config page"

within 10 "$SEND_CLOSE" "$(program_window)" || fail "no close request could be sent"
status=0
wait_exit "$PID" 30 || status=$?
[ "$status" = 0 ] || fail "exit status $status"
! printed | grep -Eq 'OutOfMemory|Lost|Timeout|Outdated' || fail "a surface error was printed: $(printed | grep -E 'OutOfMemory|Lost|Timeout|Outdated' | head -3)"
echo "minimized: nothing printed in 3 s minimised; restored, 60.00 and then the Config page; exit 0: ok"
