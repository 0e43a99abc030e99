#!/usr/bin/env bash
# A private X display for tests and demos: Xvfb (with the Composite extension) on a display
# number it picks itself (-displayfd, so parallel runs never collide), openbox as window manager,
# a full-screen checker-patterned window as the desktop, and xcompmgr as compositor.
#
#   xenv.sh start        starts everything and prints the display (":N")
#   xenv.sh stop :N      stops what `start` started for that display
#
# Environment: XENV_SIZE (default 640x400), XENV_NO_COMPOSITOR=1 to leave the compositor out.
set -euo pipefail

state_dir() { echo "${TMPDIR:-/tmp}/velmora-xenv.${1#:}"; }

wait_for() {  # wait_for TRIES COMMAND...: polls every 50 ms
  local tries=$1; shift
  for ((i = 0; i < tries; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  return 1
}

start() {
  local size=${XENV_SIZE:-640x400}
  local scratch
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-xenv-start.XXXXXX")
  Xvfb -displayfd 9 -screen 0 "${size}x24" +extension COMPOSITE -nolisten tcp \
    9>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  local xvfb=$!
  if ! wait_for 200 test -s "$scratch/display"; then
    kill "$xvfb" 2>/dev/null || true
    echo "xenv: Xvfb did not start" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
  fi
  local display=":$(head -n1 "$scratch/display")"
  local dir
  dir=$(state_dir "$display")
  rm -rf "$dir"
  mv "$scratch" "$dir"
  echo "$xvfb" >"$dir/pids"
  export DISPLAY=$display

  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  echo $! >>"$dir/pids"
  wait_for 200 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

  # The desktop: a yellow and grey checker the size of the screen.
  convert -size 20x20 xc:'#ffcc00' -fill '#555555' -draw 'rectangle 0,0 9,9' \
    -draw 'rectangle 10,10 19,19' miff:- | convert -size "$size" tile:- "$dir/checker.png"
  display -title velmora-checker -geometry "${size}+0+0" -backdrop "$dir/checker.png" \
    >"$dir/checker.log" 2>&1 &
  echo $! >>"$dir/pids"
  wait_for 200 xdotool search --name '^velmora-checker$'

  if [ "${XENV_NO_COMPOSITOR:-0}" != 1 ]; then
    xcompmgr >"$dir/xcompmgr.log" 2>&1 &
    echo $! >>"$dir/pids"
    sleep 0.5  # xcompmgr announces nothing a shell can wait for
  fi
  echo "$display"
}

stop() {
  local dir
  dir=$(state_dir "$1")
  [ -f "$dir/pids" ] || return 0
  local pids
  pids=$(tac "$dir/pids")  # newest first: compositor, desktop, window manager, then the server
  # The display number stays taken until the server is gone, so no new start can meet this
  # folder's removal.
  rm -rf "$dir"
  local xvfb=
  for pid in $pids; do
    kill "$pid" 2>/dev/null || true
    xvfb=$pid
  done
  wait_for 100 sh -c "! kill -0 $xvfb" || kill -9 "$xvfb" 2>/dev/null || true
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:?usage: xenv.sh stop :N}" ;;
  *) echo "usage: xenv.sh start | stop :N" >&2; exit 2 ;;
esac
