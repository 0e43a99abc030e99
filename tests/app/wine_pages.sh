#!/usr/bin/env bash
# The Windows program's window under Wine, on a virtual display with a compositor over a plain
# grey (128) desktop: velmora_scripted (its trace presents at 60 frames a second for the program
# itself, the target from the start)
# shows the Main page with 60.00 over its background (0, 0, 0, 0.25), which the desktop makes 96
# inside the graph's outline; real clicks on "Config", the program list, its option and "Main"
# reach the pages; closing the window ends the program with status 0.
#   wine_pages.sh BIN_DIR LINUX_BUILD XENV [SHOTS]
# BIN_DIR holds velmora_scripted.exe and its DLLs; LINUX_BUILD the Linux helpers
# (send_close_request, read_shown_values); with SHOTS (a folder) the screenshots are kept there.
# Runs in the Wine prefix of VELMORA_WINEPREFIX (see tests/support/wine_run.sh).
set -euo pipefail
BIN=$1 LINUX=$2 XENV=$3 SHOTS=${4:-}
source "$(dirname "$0")/window_setup.sh" wine_
unset VELMORA_GPU_LIB # the Linux library's path; the Windows program loads the DLL beside it

mkdir -p "$WORK/app"
(cd "$WORK/app" && exec "$WINE_RUN" "$BIN/velmora_scripted.exe" >"$WORK/app.out" 2>"$WORK/app.err") &
PID=$!
PIDS="$PID"

wait_until 60 program_window || fail "no window within 60 s"
window_place
[ "${width}x$height" = 240x120 ] || fail "the window is ${width}x$height, not 240 x 120"
OPTION_ROW="76 17 100 46"  # the list's open option; background beside the encoding's box

wait_until 30 main_shows_60 main || fail "Main shows $(shown_values main), not 60.00 60.00"
# Inside the outline, below the graph's line at 60: nothing but the background. Every pixel is
# 128 * 0.75 = 96, within 3.
convert "$WORK/main.png" -crop 200x55+20+40 +repage -depth 8 -format %c histogram:info: |
  sed -E 's/^ *([0-9]+): \(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4/' >"$WORK/background.txt"
awk '{ for (i = 2; i <= 4; i++) if ($i < 93 || $i > 99) bad += $1; n += $1 }
  END { exit !(n == 11000 && bad == 0) }' "$WORK/background.txt" ||
  fail "the background inside the outline is not 96: $(sort -rn "$WORK/background.txt" | head -3 | tr '\n' ';')"
echo "Main: 60.00 60.00 over the background at $(sort -rn "$WORK/background.txt" | head -1 | cut -d' ' -f2-)"

light main $PROGRAM_BOX || fail "Main shows more than its values and graph"
click 225 113 # "Config", bottom right
wait_until 10 shows config dark $PROGRAM_BOX ||
  fail "a click on Config did not open the Config page"
light config $OPTION_ROW || fail "the Config page opened with its program list open"
click 100 34 # the program list
wait_until 10 shows list_open dark $OPTION_ROW ||
  fail "a click on the program list did not open it"
click 100 54 # its option: the program itself, the only one that presents
click 10 113 # "Main", bottom left
wait_until 10 shows main_again light $PROGRAM_BOX ||
  fail "a click on Main did not go back to Main"
[ "$(shown_values main_again)" = "60.00 60.00" ] || fail "Main shows $(shown_values main_again)"

# Wine may have made the window's X window anew meanwhile.
window=$(program_window) || fail "the window went away"
within 10 "$SEND_CLOSE" "$window" || fail "no close request could be sent"
status=0
wait_exit "$PID" 20 || status=$?
[ "$status" = 0 ] || fail "exit status $status"
grep -q '^velmora_scripted.exeを測定します$' "$WORK/app/syslog.txt" ||
  fail "the program list's choice did not reach the settings"
echo "wine pages: ok (Main, Config, program list, Main; exit 0)"
