#!/usr/bin/env bash
# Programs named in kanji and in Cyrillic, with real clicks: two copies of the emitter, "原神.exe"
# and "Игра.exe", present; the Config page's open program list shows both labels ("<pid> <name>"),
# and once "原神.exe" is picked the SysLog page shows "原神.exeを測定します" whole. Each line is
# drawn by the program's own toolkit from an atlas baked with its characters from the start and
# looked for in the screenshot. On the SysLog page the line must be shown as drawn; the list's
# rows (grey text over their box, which the reader does not match exactly even for plain ASCII)
# must fit each label far better than the same label with its names' letters drawn as the
# missing-glyph mark "?".
#   e2e_names.sh VELMORA SEND_CLOSE XENV EMITTER SHOWS_TEXT vulkan|dx11 [SHOTS]
# on the given back end (dx11: OpenGL ES here). With SHOTS (a folder) the screenshots are kept
# there.
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 EMITTER=$4 SHOWS_TEXT=$5 API=$6 SHOTS=${7:-}
case $API in
  vulkan) WORD=Vulkan ;;
  dx11) WORD=Dx11 ;;
  *) echo "e2e_names.sh: no back end $API" >&2; exit 2 ;;
esac
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/window_lib.sh"
source "$(dirname "$0")/text_lib.sh"
SHOT_PREFIX=names_${API}_
export XENV_DESKTOP=grey
e2e_setup

KANJI=原神.exe CYRILLIC=Игра.exe
mkdir -p "$WORK/games"
declare -A pid_of
for name in "$KANJI" "$CYRILLIC"; do
  cp "$EMITTER" "$WORK/games/$name"
  "$WORK/games/$name" --provider dxgkrnl --fps 60 --seconds 90 >"$WORK/$name.out" 2>&1 &
  pid_of[$name]=$!
  PIDS="${PIDS:-} $!"
done
mkdir -p "$WORK/app"
printf '[graphics]\napi = "%s"\n' "$API" >"$WORK/app/config.toml"
start_program app
wait_until 30 window_of "$PID" || fail "no window within 30 s"
window=$(window_of "$PID")
geometry "$window" || fail "xwininfo gave no geometry for $window"
wait_until 30 grep -q '^"CurrentSession"$' "$WORK/app.out" || fail "the session did not start"
sleep 1 # both present from the start: by now the capture has named them

click 225 113 # "Config", bottom right
# The program list's box as wide as its shortest label makes it (the label "0" at first).
wait_until 10 shows config dark 40 10 58 28 || fail "a click on Config did not show Config"
click 100 34 # the program list
shot config_list || fail "no screenshot config_list"
# Read over the desktop's plain grey (the backdrop of the SysLog page is a screenshot, below);
# the kanji program's row is then picked at its place.
convert "$WORK/config_list.png" -depth 8 "$WORK/config_list.ppm"
convert -size "${width}x$height" "xc:rgb(96,96,96)" -depth 8 "$WORK/backdrop.ppm"
kanji_line="${pid_of[$KANJI]} $KANJI"
cyrillic_line="${pid_of[$CYRILLIC]} $CYRILLIC"
for line in "$kanji_line" "$cyrillic_line"; do
  fits_better config_list "$line" >"$WORK/fits.out" ||
    fail "the open program list does not show \"$line\": $(cat "$WORK/fits.out")"
  echo "Config list: $(cat "$WORK/fits.out")"
done
read -r _ row_y <<<"$(place_of config_list "$kanji_line")"
[ -n "$row_y" ] || fail "no place for \"$kanji_line\" in: $(cat "$WORK/config_list.shown")"
click 100 $((row_y + 5)) # the kanji program's row
click 10 113              # "Main", bottom left
click 15 113              # "SysLog", bottom left
for _ in $(seq 60); do within 10 xdotool click 5 || fail "no scrolling"; done
sleep 0.5
shot syslog || fail "no screenshot syslog"
convert "$WORK/syslog.png" -depth 8 "$WORK/syslog.ppm"

within 10 "$SEND_CLOSE" "$window" || fail "no close request could be sent"
status=0
wait_exit "$PID" 20 || status=$?
[ "$status" = 0 ] || fail "exit status $status"
log="$WORK/app/syslog.txt"
grep -Fxq "${KANJI}を測定します" "$log" || fail "syslog.txt does not say ${KANJI}を測定します"
grep -qx "backend API: $WORD" "$log" || fail "not on $WORD: $(grep -m1 '^backend API: ' "$log")"

# The place without the window, then each line again over it.
sleep 0.5
shot backdrop || fail "no screenshot backdrop"
convert "$WORK/backdrop.png" -depth 8 "$WORK/backdrop.ppm"
shown_in syslog "${KANJI}を測定します" ||
  fail "the SysLog page does not show the line: $(cat "$WORK/syslog.shown")"
# A name drawn otherwise is not found there: with the missing-glyph mark, or with the kanji in
# each other's place.
for other in "??.exeを測定します" "神原.exeを測定します"; do
  if shown_in syslog "$other"; then
    fail "the SysLog page seems to show a line it does not: $(cat "$WORK/syslog.shown")"
  fi
done
echo "e2e names ($API): ok (the list shows \"$kanji_line\" and \"$cyrillic_line\"; SysLog shows" \
  "\"${KANJI}を測定します\")"
