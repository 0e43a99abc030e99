# Helpers for the runs that look at the program's one window on a private display over the grey
# desktop (XENV_DESKTOP=grey), at scale 1: where it is, clicks on it, screenshots of it and what
# they show. Sourced after e2e_lib.sh; needs XENV and READ_VALUES (the Linux read_shown_values).
# The screenshots go to $WORK, and with SHOTS (a folder) a copy of each to SHOTS, named
# SHOT_PREFIX NAME.png. Every call to the display goes through `within`.

# The only window of that name shown on this private display. Wine makes a layered window's X
# window anew once it gets its first pixels, so it is looked up again wherever it is needed.
program_window() {
  within 10 xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n1 | grep .
}

# window_place: the shown window's upper-left corner on the screen in $left and $top, its size
# in $size (WIDTHxHEIGHT).
window_place() {
  local window geometry
  window=$(program_window) || fail "no window is shown"
  geometry=$(within 10 xwininfo -id "$window") || fail "xwininfo gave no geometry for $window"
  left=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$geometry")
  top=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$geometry")
  size="$(awk '/Width:/ { print $2 }' <<<"$geometry")x$(awk '/Height:/ { print $2 }' <<<"$geometry")"
}

click() { # click X Y: a left click at a point of the window (its own pixels)
  within 10 xdotool mousemove $((left + $1)) $((top + $2)) click 1 || fail "no click at $1,$2"
  sleep 0.6
}

shot() { # shot NAME: the window's place on the screen, as shown, in $WORK/NAME.png
  within 40 "$XENV" shot "$DISPLAY" "$WORK/$1.png" "240x120+$left+$top" || return 1
  [ -z "${SHOTS:-}" ] || cp "$WORK/$1.png" "$SHOTS/${SHOT_PREFIX:-}$1.png"
}

shown_values() { # shown_values NAME: the two values of the Main page's top row in shot NAME
  # The reader takes white text over black: the background's 96 becomes 0.
  convert "$WORK/$1.png" -crop 200x24+40+0 +repage -level 37.65%,100% -depth 8 -strip \
    "$WORK/$1.values.ppm"
  within 20 "$READ_VALUES" "$WORK/$1.values.ppm"
}

main_shows_60() { shot "$1" && [ "$(shown_values "$1")" = "60.00 60.00" ]; }

# dark NAME W H X Y: whether most of that rectangle of shot NAME is darker than the background
# (the dark boxes of the Config page's fields and lists); light NAME ...: whether almost none of
# it is.
dark_share() {
  convert "$WORK/$1.png" -crop "${2}x${3}+${4}+${5}" +repage -colorspace gray -threshold 27% \
    -negate -format '%[fx:mean]' info:
}
dark() { awk -v s="$(dark_share "$@")" 'BEGIN { exit !(s > 0.5) }'; }
light() { awk -v s="$(dark_share "$@")" 'BEGIN { exit !(s < 0.05) }'; }
