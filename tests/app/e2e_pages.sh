#!/usr/bin/env bash
# The graph behind the pages, with real clicks, over a plain grey desktop: velmora_scripted (a
# 60 frames a second target presents from the start) with the "cpu_mesh" style shows the graph's
# green-tinted area inside the outline on Main; on Config and on SysLog the same place shows the
# background and the page's widgets alone, though the graph keeps its values meanwhile; back on
# Main the graph shows again.
#   e2e_pages.sh VELMORA_SCRIPTED SEND_CLOSE XENV [SHOTS]
# With SHOTS (a folder) the screenshots are kept there.
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 SHOTS=${4:-}
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/window_lib.sh"
SHOT_PREFIX=pages_
export XENV_DESKTOP=grey
e2e_setup

mkdir -p "$WORK/app"
printf '[graphics]\nchart = "cpu_mesh"\n' >"$WORK/app/config.toml"
start_program app
wait_until 30 window_of "$PID" || fail "no window within 30 s"
window=$(window_of "$PID")
geometry "$window" || fail "xwininfo gave no geometry for $window"

# count NAME W H X Y TEST: the pixels of that rectangle whose red, green and blue (r, g, b in awk)
# pass TEST.
count() {
  convert "$WORK/$1.png" -crop "${2}x${3}+${4}+${5}" +repage -depth 8 txt:- |
    awk -F'[(),]' -v test="$6" 'NR > 1 { r = $3; g = $4; b = $5
      if ((test == "green" && g - r >= 3 && g - b >= 3) || (test == "blue" && b - r >= 40)) n++ }
      END { print n + 0 }'
}
graph_pixels() { count "$1" 212 80 14 20 green; }  # inside the outline
button_pixels() { count "$1" 34 14 0 0 blue; }     # Main's record button, top left
shows_main() { shot "$1" && (($(button_pixels "$1") > 0)); }
left_main() { shot "$1" && (($(button_pixels "$1") == 0)); }
# Main's graph has grown to a few slots (one a second).
main_shows_graph() { shows_main main && (($(graph_pixels main) >= 100)); }

wait_until 30 main_shows_graph || fail "Main shows no graph: $(graph_pixels main) green pixels"
echo "Main: $(graph_pixels main) pixels of the graph"

click 225 113  # "Config", bottom right
wait_until 10 left_main config || fail "a click on Config did not leave Main"
sleep 1.5  # the graph takes a value meanwhile
shot config || fail "no screenshot of Config"
(($(graph_pixels config) == 0)) || fail "Config shows $(graph_pixels config) pixels of the graph"

click 10 113  # "Main", bottom left
wait_until 10 shows_main main_again || fail "a click on Main did not go back to Main"
(($(graph_pixels main_again) >= 100)) || fail "back on Main the graph is gone"

click 15 113  # "SysLog", bottom left
wait_until 10 left_main syslog || fail "a click on SysLog did not leave Main"
sleep 1.5
shot syslog || fail "no screenshot of SysLog"
(($(graph_pixels syslog) == 0)) || fail "SysLog shows $(graph_pixels syslog) pixels of the graph"

"$SEND_CLOSE" "$window"
status=0
wait_exit "$PID" 20 || status=$?
[ "$status" = 0 ] || fail "exit status $status"
echo "e2e pages: ok (the graph on Main only; Config and SysLog show none of it)"
