# Helpers that read the program's texts off its screenshots with shows_text (the program's own
# toolkit and font): sourced after e2e_lib.sh; uses SHOWS_TEXT and $WORK, where a screenshot NAME
# is NAME.ppm and the same place without the window is backdrop.ppm.

# shown_in SHOT LINE...: whether the screenshot SHOT shows every LINE (white, at size 10) over
# the backdrop; the tool's report in SHOT.shown.
shown_in() {
  local shot=$1
  shift
  within 120 "$SHOWS_TEXT" "$WORK/$shot.ppm" "$WORK/backdrop.ppm" 10 "$@" >"$WORK/$shot.shown"
}

# error_of SHOT LINE: the reader's error for LINE at its best place in SHOT (shown or not).
error_of() {
  shown_in "$1" "$2" || true
  sed -nE 's/^(not )?shown \(error ([0-9.e-]+),.*/\2/p' "$WORK/$1.shown"
}

# place_of SHOT LINE: "X Y", the upper-left corner of LINE's best place in SHOT.
place_of() {
  shown_in "$1" "$2" || true
  sed -nE 's/^(not )?shown \(.*, at ([0-9]+),([0-9]+)[,)].*/\2 \3/p' "$WORK/$1.shown" | head -n1
}

# fits_better SHOT LINE: LINE's error in SHOT is below 0.7 times that of LINE with every letter
# outside ASCII drawn as the missing-glyph mark "?" (for texts the reader does not match
# exactly, such as the option lists' grey rows); prints both errors.
fits_better() {
  local marked own other
  marked=$(LC_ALL=C.UTF-8 sed -E 's/[^ -~]/?/g' <<<"$2")
  own=$(error_of "$1" "$2")
  other=$(error_of "$1" "$marked")
  echo "\"$2\": error $own; \"$marked\": error $other"
  awk -v a="$own" -v b="$other" 'BEGIN { exit !(a != "" && b != "" && a < 0.7 * b) }'
}
