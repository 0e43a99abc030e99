# The program's window at a display scale, for e2e_scale.sh (Linux) and wine_scale.sh (Windows
# under Wine): its size, and its pages read off screenshots over a plain grey (128) desktop, where
# the background (0, 0, 0, 0.25) shows as 96. Built on window_lib.sh, which it sources; sourced
# after e2e_lib.sh; uses WORK, XENV, DISPLAY and SHOTS (a folder for copies of the screenshots,
# or empty), and DPI, the display's dots per inch (the scale is DPI / 96).

source "$(dirname "${BASH_SOURCE[0]}")/window_lib.sh"

DPIS="96 120 144 192"

# gray NAME: "x y value" for every pixel of shot NAME, in grey levels 0 to 255.
gray() {
  convert "$WORK/$1.png" -colorspace gray -depth 8 txt:- |
    awk -F'[ ,:()]+' 'NR > 1 { print $1, $2, $3 }'
}

# main_rows NAME: "OUTLINE FIRST LAST BANDS WIDTH" of a Main page shot: the top row of the
# graph's outline (the first row whose pixels between 90 % and 94 % of the width, right of the
# values and left of the outline's right edge, are all but a few of the outline's grey: 110 to
# 137 over the desktop, as the line falls on the pixel grid), and of the white text right of the
# record button in the upper half: its first and last row, the number of bands of rows it lies
# in (one line of text is one band) and its width.
main_rows() {
  gray "$1" | awk -v w="$width" -v h="$height" -v x0="$(scaled 50)" '
    $1 >= int(w * 0.9) && $1 < int(w * 0.94) { side[$2]++; if ($3 >= 104 && $3 <= 145) line[$2]++ }
    $1 >= x0 && $2 < h * 0.5 && $3 > 200 {
      white[$2] = 1
      if (left == "" || $1 < left) left = $1
      if ($1 > right) right = $1
    }
    END {
      outline = -1
      for (y = 0; y < h && outline < 0; y++) if (side[y] > 0 && line[y] >= side[y] * 0.8) outline = y
      first = last = -1; bands = 0
      for (y = 0; y < h * 0.5; y++) {
        if (!white[y]) continue
        if (first < 0) first = y
        if (last != y - 1) bands++
        last = y
      }
      print outline, first, last, bands, (left == "" ? 0 : right - left + 1)
    }'
}

# values_on_one_line NAME: both values, "60.00" each (together 111 logical pixels wide, where
# "0.00" before the first value makes 87), stand on one line that ends on or above the outline's
# top row (at scale 1 the digits' last row is the outline's first).
values_on_one_line() {
  local outline first last bands wide
  read -r outline first last bands wide <<<"$(main_rows "$1")"
  [ "$outline" -gt 0 ] && [ "$bands" = 1 ] && [ "$last" -le "$outline" ] &&
    [ "$wide" -ge "$(scaled 105)" ]
}

# pages_fit NAME_PREFIX [BOX]: Main shows both values on one line above the graph; "Config"
# (bottom right) opens the Config page, whose "Main" (bottom left) is inside the window and goes
# back. BOX (W H X Y, logical) lies inside the program list's box on Config and in the background
# on Main; PROGRAM_BOX unless given.
pages_fit() {
  local at=$1 box=${2:-$PROGRAM_BOX} rows
  wait_until 30 eval "shot ${at}_main && values_on_one_line ${at}_main" ||
    fail "$at: Main does not show both values on one line above the graph" \
      "(outline, first and last text row, bands, width: $(main_rows "${at}_main"))"
  rows=$(main_rows "${at}_main")
  click 225 113
  wait_until 10 shows "${at}_config" dark $box ||
    fail "$at: a click on Config did not open the Config page"
  click 10 113
  wait_until 10 shows "${at}_main_again" light $box ||
    fail "$at: a click on Main did not go back to Main"
  values_on_one_line "${at}_main_again" || fail "$at: Main is not as it was after Config"
  echo "$at: ${width}x$height; Main's outline, text rows, bands and width: $rows; Config and back"
}
