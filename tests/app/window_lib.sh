# Helpers for the runs that look at the program's window on a private display: where it is,
# clicks on it, screenshots of it and what they show. Sourced after e2e_lib.sh (or, for
# `geometry` alone, after tests/support/limit.sh); uses XENV, DISPLAY and, for the shown values,
# READ_VALUES (the Linux read_shown_values). The screenshots go to $WORK, and with SHOTS (a
# folder) a copy of each to SHOTS, named SHOT_PREFIX NAME.png. Points and rectangles are in
# logical pixels at DPI dots per inch (default 96: the window's own pixels). Every call to the
# display goes through `within`.

# The only window of that name shown on this private display. Wine makes a layered window's X
# window anew once it gets its first pixels, so it is looked up again wherever it is needed.
program_window() {
  within 10 xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n1 | grep .
}

# geometry ID: the place of the X window ID (its client area) on the screen: its upper-left
# corner in $left and $top, its size in $width and $height.
geometry() {
  local info place
  info=$(within 10 xwininfo -id "$1") || return 1
  place=$(awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w) print x, y, w, h; else exit 1 }' \
    <<<"$info") || return 1
  read -r left top width height <<<"$place"
}

# window_place: geometry of the shown window (program_window).
window_place() {
  local window
  window=$(program_window) || fail "no window is shown"
  geometry "$window" || fail "xwininfo gave no geometry for $window"
}

# scaled N: N logical pixels in physical ones at DPI, rounded to the nearest (halves up).
scaled() { awk -v n="$1" -v d="${DPI:-96}" 'BEGIN { printf "%d", int(n * d / 96 + 0.5) }'; }

# click X Y: a left click at that point of the window, then CLICK_SETTLE seconds (default 0.6)
# for the program to take it.
click() {
  within 10 xdotool mousemove "$((left + $(scaled "$1")))" "$((top + $(scaled "$2")))" click 1 ||
    fail "no click at $1,$2"
  sleep "${CLICK_SETTLE:-0.6}"
}

shot() { # shot NAME: the window's place on the screen, as shown, in $WORK/NAME.png
  within 40 "$XENV" shot "$DISPLAY" "$WORK/$1.png" "${width}x${height}+${left}+${top}" || return 1
  [ -z "${SHOTS:-}" ] || cp "$WORK/$1.png" "$SHOTS/${SHOT_PREFIX:-}$1.png"
}

# shown_values NAME: the two values of the Main page's top row in shot NAME (right of the record
# button, at scale 1). The reader takes white text over black: over the grey desktop
# (XENV_DESKTOP=grey) the background shows as 96, which becomes 0.
shown_values() {
  local level=()
  [ "${XENV_DESKTOP:-}" != grey ] || level=(-level 37.65%,100%)
  convert "$WORK/$1.png" -crop 200x24+40+0 +repage "${level[@]}" -depth 8 -strip \
    "$WORK/$1.values.ppm"
  within 20 "$READ_VALUES" "$WORK/$1.values.ppm"
}

# record_the_presenting_program: on the Config page of the window at the known geometry, chooses
# the first program of the list (the one program presenting), goes back to Main and starts a
# recording there.
record_the_presenting_program() {
  click 225 113  # "Config", bottom right
  click 100 34   # the program list, second row
  click 100 54   # its first option
  click 10 113   # "Main", bottom left
  click 15 7     # the record button, top left
}

main_shows_60() { shot "$1" && [ "$(shown_values "$1")" = "60.00 60.00" ]; }

# dark NAME W H X Y: whether most of that rectangle of shot NAME is darker than the grey
# desktop's background (the dark boxes of the Config page's fields and lists); light NAME ...:
# whether almost none of it is.
dark_share() {
  convert "$WORK/$1.png" -crop "$(scaled "$2")x$(scaled "$3")+$(scaled "$4")+$(scaled "$5")" \
    +repage -colorspace gray -threshold 27% -negate -format '%[fx:mean]' info:
}
dark() { awk -v s="$(dark_share "$@")" 'BEGIN { exit !(s > 0.5) }'; }
light() { awk -v s="$(dark_share "$@")" 'BEGIN { exit !(s < 0.05) }'; }
# shows NAME dark|light W H X Y: takes the shot NAME, in which that box is dark or light; made for
# wait_until, as a loaded machine may draw a click's page after the click's settling time.
shows() {
  local name=$1 shade=$2
  shift 2
  shot "$name" && "$shade" "$name" "$@"
}
PROGRAM_BOX="60 12 110 28" # inside the program list's box on Config; background on Main
