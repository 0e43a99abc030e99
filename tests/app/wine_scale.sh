#!/usr/bin/env bash
# The Windows program's window under Wine at each display scale (the prefix's LogPixels 96, 120,
# 144 and 192), checked as e2e_scale.sh does on Linux; then, at 96, its edges: a drag of the right
# edge and one of the bottom-right corner make it larger by the drag and its pages grow with it,
# and a drag of the top edge moves it.
#   wine_scale.sh BIN_DIR LINUX_BUILD XENV [SHOTS]
# BIN_DIR holds velmora_scripted.exe and its DLLs; LINUX_BUILD the Linux helper
# send_close_request. Runs in a Wine prefix of its own, whose scale it changes.
#
# The display has no window manager: Wine then moves and sizes the window by its edges in its own
# move-size loop, as the system does on Windows. Handed to a window manager, a move ends with the
# manager's last ConfigureNotify, while each frame the program puts in (UpdateLayeredWindow) has
# Wine ask for the window's old place again; when the manager takes the release later than Wine
# sees it, as on a loaded machine, the window goes back to where it was.
set -euo pipefail
BIN=$1 LINUX=$2 XENV=$3 SHOTS=${4:-}
SEND_CLOSE=$LINUX/tests/app/send_close_request
SUPPORT="$(cd "$(dirname "$0")/../support" && pwd)"
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/scale_lib.sh"
export XENV_DESKTOP=grey XENV_SIZE=1024x768 # room for the window made larger
export XENV_NO_WM=1
e2e_setup
unset VELMORA_GPU_LIB # the Linux library's path; the Windows program loads the DLL beside it
export VELMORA_WINEPREFIX="$WORK/prefix"
end_run() {
  local pid
  for pid in ${PIDS:-}; do kill -9 "$pid" 2>/dev/null || true; done
  bash "$SUPPORT/wine_prefix.sh" stop "$VELMORA_WINEPREFIX" || true
  e2e_teardown
}
trap end_run EXIT
bash "$SUPPORT/wine_prefix.sh" start "$VELMORA_WINEPREFIX" || fail "no Wine prefix (see above)"

set_dpi() { # the prefix's display scale, as the system's display settings keep it
  local key
  for key in 'HKCU\Control Panel\Desktop' \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    timeout 60 "$SUPPORT/wine_run.sh" reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f \
      >/dev/null 2>&1 || fail "dpi $1: LogPixels was not set in $key"
  done
}

window_is() { # window_is WxH: the program's window has that size (and its geometry is read)
  window=$(program_window) && geometry "$window" && [ "${width}x$height" = "$1" ]
}

start_scripted() { # start_scripted NAME
  mkdir -p "$WORK/$1"
  (cd "$WORK/$1" && exec "$SUPPORT/wine_run.sh" "$BIN/velmora_scripted.exe" \
    >"$WORK/$1.out" 2>"$WORK/$1.err") &
  PID=$!
  PIDS="${PIDS:-} $PID"
}

close_scripted() {
  window=$(program_window) || fail "the window went away"
  "$SEND_CLOSE" "$window"
  local status=0
  wait_exit "$PID" 20 || status=$?
  [ "$status" = 0 ] || fail "exit status $status"
}

for DPI in $DPIS; do
  set_dpi "$DPI"
  start_scripted "dpi$DPI"
  want="$(scaled 240)x$(scaled 120)"
  wait_until 60 window_is "$want" || fail "dpi $DPI: the window is ${width:-not there}x${height:-}, not $want"
  pages_fit "wine_dpi$DPI"
  close_scripted
done

# ---- the edges, at scale 1 ----

drag() { # drag X Y DX DY: presses at (X, Y) of the window, moves by (DX, DY) in steps, releases
  local x=$((left + $1)) y=$((top + $2)) i
  within 10 xdotool mousemove "$x" "$y" || fail "the pointer did not go to $x,$y"
  sleep 0.3
  within 10 xdotool mousedown 1 || fail "no press at $x,$y"
  for i in 1 2 3 4 5 6 7 8; do
    within 10 xdotool mousemove "$((x + $3 * i / 8))" "$((y + $4 * i / 8))" ||
      fail "the pointer did not follow the drag from $x,$y"
    sleep 0.1
  done
  within 10 xdotool mouseup 1 || fail "no release after the drag from $x,$y"
}

# drag_until X Y DX DY CHECK...: a drag as above, then CHECK within 10 s. The move-size loop takes
# the press, the moves and the release in their order from the window's queue, however late the
# program gets to them.
drag_until() {
  local x=$1 y=$2 dx=$3 dy=$4
  shift 4
  window=$(program_window) && geometry "$window" || fail "no window to drag"
  drag "$x" "$y" "$dx" "$dy"
  wait_until 10 "$@"
}

DPI=96
set_dpi "$DPI"
start_scripted edges
wait_until 60 window_is 240x120 || fail "edges: the window is ${width:-not there}x${height:-}, not 240x120"
wait_until 30 eval "shot wine_edges_before && values_on_one_line wine_edges_before" ||
  fail "edges: Main does not show its values"
read -r _ first last _ <<<"$(main_rows wine_edges_before)"
text_rows=$((last - first + 1))
at="$left,$top"

drag_until 238 60 60 0 window_is 300x120 || # the right edge
  fail "a drag of the right edge by 60 made the window ${width}x$height"
[ "$left,$top" = "$at" ] || fail "a drag of the right edge moved the window from $at to $left,$top"
echo "right edge: 240x120 -> ${width}x$height"

drag_until 298 118 180 120 window_is 480x240 || # the bottom-right corner
  fail "a drag of the bottom-right corner by 180, 120 made the window ${width}x$height"
[ "$left,$top" = "$at" ] || fail "a drag of the corner moved the window from $at to $left,$top"
# At 480 x 240 the pages are drawn twice as large: as at 192 dpi.
DPI=192
wait_until 10 eval "shot wine_edges_corner && values_on_one_line wine_edges_corner" ||
  fail "after the corner drag Main does not show its values above the graph"
read -r _ first last _ <<<"$(main_rows wine_edges_corner)"
((last - first + 1 >= 2 * text_rows - 2)) ||
  fail "after the corner drag the values are $((last - first + 1)) rows high, at 240x120 $text_rows"
# The Config page's paddings stay as they are while its texts grow, so its program list lies
# higher than at 192 dpi.
pages_fit "wine_corner" "60 8 110 20"
echo "corner: 300x120 -> ${width}x$height, values $text_rows -> $((last - first + 1)) rows high"

moved="$((${at%,*} + 40)),$((${at#*,} + 30))"
drag_until 240 2 40 30 eval 'window_is 480x240 && [ "$left,$top" = "$moved" ]' || # the top edge
  fail "a drag of the top edge by 40, 30 left the window ${width}x$height at $left,$top, not at $moved"
echo "top edge: moved from $at to $left,$top"

close_scripted
echo "wine scale: ok ($DPIS dpi; right edge, corner and top edge)"
