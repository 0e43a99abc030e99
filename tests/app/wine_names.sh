#!/usr/bin/env bash
# Programs named in kanji and in Cyrillic under Wine: idle_process is copied to "原神.exe", then
# to "Игра.exe", and started, and velmora_scripted's trace presents for it (its process id in
# VELMORA_SCRIPTED_PID), so the capture names it through the system's own process calls. For each:
#  - the Config page's open program list shows its label "<pid> <name>" (it fits the row far
#    better than the label with the name's letters drawn as the missing-glyph mark "?");
#  - once it is picked, the SysLog page shows "<name>を測定します" whole, as the program's own
#    toolkit draws it from an atlas baked with its characters from the start.
#   wine_names.sh BIN_DIR LINUX_BUILD XENV [SHOTS]
# BIN_DIR holds velmora_scripted.exe, idle_process.exe and the DLLs; LINUX_BUILD the Linux helpers
# (send_close_request, read_shown_values, shows_text); with SHOTS (a folder) the screenshots are
# kept there. Runs in the Wine prefix of VELMORA_WINEPREFIX (see tests/support/wine_run.sh).
set -euo pipefail
BIN=$1 LINUX=$2 XENV=$3 SHOTS=${4:-}
source "$(dirname "$0")/window_setup.sh" wine_text_
SHOWS_TEXT=$LINUX/tests/app/shows_text
source "$(dirname "$0")/text_lib.sh"
unset VELMORA_GPU_LIB # the Linux library's path; the Windows program loads the DLL beside it
for f in velmora_scripted.exe idle_process.exe; do [ -f "$BIN/$f" ] || fail "no $BIN/$f"; done

# run NAME TAG: one run with the process under file name NAME, its files under $WORK/TAG.
run() {
  local name=$1 tag=$2
  start_named_presenter "$name" "$tag"
  local dir="$WORK/$tag" child=$CHILD app=$APP pid=$CHILD_PID

  click 225 113 # "Config", bottom right
  click 100 34  # the program list
  shot "${tag}_list" || fail "$tag: no screenshot of the open list"
  # Read over the desktop's plain grey; the SysLog page over a screenshot of its place, below.
  convert "$WORK/${tag}_list.png" -depth 8 "$WORK/${tag}_list.ppm"
  convert -size "${width}x$height" "xc:rgb(96,96,96)" -depth 8 "$WORK/backdrop.ppm"
  fits_better "${tag}_list" "$pid $name" >"$WORK/fits.out" ||
    fail "$tag: the open program list does not show \"$pid $name\": $(cat "$WORK/fits.out")"
  echo "$tag: Config list: $(cat "$WORK/fits.out")"
  click 100 54  # its option, the only program that presents
  click 10 113  # "Main", bottom left
  click 15 113  # "SysLog", bottom left
  local i
  for i in $(seq 60); do within 10 xdotool click 5 || fail "$tag: no scrolling"; done
  sleep 1
  shot "${tag}_syslog" || fail "$tag: no screenshot of SysLog"
  convert "$WORK/${tag}_syslog.png" -depth 8 "$WORK/${tag}_syslog.ppm"

  within 10 "$SEND_CLOSE" "$(program_window)" || fail "$tag: no close request could be sent"
  local status=0
  wait_exit "$app" 30 || status=$?
  [ "$status" = 0 ] || fail "$tag: velmora_scripted.exe ended with $status"
  LC_ALL=C grep -Fxq -- "${name}を測定します" "${dir}_app/syslog.txt" ||
    fail "$tag: syslog.txt lacks \"${name}を測定します\""
  : >"${dir}_child/stop"
  status=0
  wait_exit "$child" 30 || status=$?
  [ "$status" = 3 ] || fail "$tag: \"$name\" ended with $status, not 3"

  sleep 1 # the place without the window
  shot backdrop || fail "$tag: no screenshot of the backdrop"
  convert "$WORK/backdrop.png" -depth 8 "$WORK/backdrop.ppm"
  shown_in "${tag}_syslog" "${name}を測定します" ||
    fail "$tag: the SysLog page does not show the line: $(cat "$WORK/${tag}_syslog.shown")"
  local marked
  marked=$(LC_ALL=C.UTF-8 sed -E 's/[^ -~]/?/g' <<<"$name")
  if shown_in "${tag}_syslog" "${marked}を測定します"; then
    fail "$tag: the SysLog page seems to show the name as marks: $(cat "$WORK/${tag}_syslog.shown")"
  fi
  echo "wine names: \"$name\" (pid $pid) listed, and its line shown whole on SysLog: ok"
}

run "原神.exe" kanji
run "Игра.exe" cyrillic
