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
# recording there. Each click waits until the page shows what it needs (the page or the list it is
# aimed at, drawn): on a loaded machine a fixed settling time can end before that.
record_the_presenting_program() {
  click 225 113 # "Config", bottom right
  # The program list's box is as wide as its longest option: wide once the capture has named the
  # presenting program.
  wait_until 30 stirred_shows config dark $PROGRAM_BOX ||
    fail "Config did not show a program to choose"
  click 100 34 # the program list, second row
  wait_until 10 shows programs dark $OPTION_BOX ||
    fail "a click on the program list did not open it"
  click 100 54 # its first option
  wait_until 10 shows chosen light $OPTION_BOX ||
    fail "the program list stayed open after the choice"
  click 10 113 # "Main", bottom left
  wait_until 10 shows main light $PROGRAM_BOX || fail "a click on Main did not show Main"
  click 15 7 # the record button, top left
  # Its colour says whether it records once the cursor is off it.
  within 10 xdotool mousemove "$((left + $(scaled 120)))" "$((top + $(scaled 70)))" ||
    fail "the cursor could not be moved off the record button"
  wait_until 10 shows recording red $RECORD_BUTTON_BOX ||
    fail "a click on the record button did not start a recording"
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
# red NAME W H X Y: whether most of that rectangle of shot NAME is red (the record button while it
# records).
red_share() {
  convert "$WORK/$1.png" -crop "$(scaled "$2")x$(scaled "$3")+$(scaled "$4")+$(scaled "$5")" \
    +repage -fx 'r - b > 0.15' -format '%[fx:mean]' info:
}
red() { awk -v s="$(red_share "$@")" 'BEGIN { exit !(s > 0.5) }'; }
# stirred_shows NAME dark|light W H X Y: shows, after the cursor has moved a pixel and back. The
# program builds its page anew on input only, so a page that is to show what has changed
# meanwhile (a program that the capture has named since) needs some.
stirred_shows() {
  within 10 xdotool mousemove_relative 1 0 && within 10 xdotool mousemove_relative -- -1 0 &&
    shows "$@"
}
PROGRAM_BOX="60 12 110 28" # inside the program list's box on Config; background on Main
# The program list's first option right of the Encode list, once the list is open with an option.
OPTION_BOX="60 10 105 49"
# Inside the open provider list on Config, from its third option down; background when it is shut.
PROVIDERS_OPEN_BOX="40 8 52 89"
RECORD_BUTTON_BOX="30 3 2 1" # the record button on Main (top left), above its label
