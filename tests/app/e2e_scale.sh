#!/usr/bin/env bash
# The window at each display scale (Xft.dpi 96, 120, 144 and 192 in the display's resources):
# velmora_scripted (a 60 frames a second target presents from the start) opens at 240 x 120
# logical pixels, its Main page shows both values on one line above the graph, and its Config
# page's Main button is inside the window and goes back to Main.
#   e2e_scale.sh VELMORA_SCRIPTED SEND_CLOSE XENV [SHOTS]
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 SHOTS=${4:-}
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/scale_lib.sh"
export XENV_DESKTOP=grey
e2e_setup

for DPI in $DPIS; do
  # What xrdb -merge would leave in the root window's resources.
  timeout 10 xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$DPI
" || fail "dpi $DPI: the display's resources were not set"
  start_program "dpi$DPI"
  wait_until 30 window_of "$PID" || fail "dpi $DPI: no window within 30 s"
  window=$(window_of "$PID")
  geometry "$window" || fail "dpi $DPI: the window went away"
  want="$(scaled 240)x$(scaled 120)"
  [ "${width}x$height" = "$want" ] || fail "dpi $DPI: the window is ${width}x$height, not $want"
  pages_fit "linux_dpi$DPI"
  "$SEND_CLOSE" "$window"
  status=0
  wait_exit "$PID" 20 || status=$?
  [ "$status" = 0 ] || fail "dpi $DPI: exit status $status"
done
echo "e2e scale: ok ($DPIS dpi)"
