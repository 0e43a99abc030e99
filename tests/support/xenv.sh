#!/usr/bin/env bash
# A private X display for tests and demos: Xvfb (with the Composite extension) on a display
# number it picks itself (-displayfd, so parallel runs never collide), openbox as window manager,
# a full-screen checker-patterned window as the desktop, and xcompmgr as compositor.
#
#   xenv.sh start                  starts everything and prints the display (":N")
#   xenv.sh stop :N                stops what `start` started for that display
#   xenv.sh shot :N OUT [WxH+X+Y]  the screen as shown (composited), or that part of it, as an image
#   xenv.sh end-server :N          ends that display's X server alone, as when it is killed: its
#                                  clients lose their connection (`stop` still ends the rest)
#
# A shot reads the server's framebuffer from the file Xvfb keeps it in (-fbdir): it asks nothing of
# the server, so it can neither hold the display nor wait on a client that is drawing.
#
# A start waits for each piece to be up before the next. A start whose server or window manager
# went away meanwhile is begun again, up to three times in all; a start that fails says which
# step failed, prints that step's log to stderr, exits 1 and leaves no process or folder behind.
#
# Environment: XENV_SIZE (default 640x400), XENV_NO_COMPOSITOR=1 to leave the compositor out,
# XENV_NO_WM=1 to leave the window manager out, XENV_DESKTOP=grey for a plain grey (128, 128,
# 128) desktop in place of the checker.
set -euo pipefail

ATTEMPTS=3
STEP_SECONDS=30 # generous: under a loaded machine a server can take many seconds to come up

state_dir() { echo "${TMPDIR:-/tmp}/velmora-xenv.${1#:}"; }

now_us() { echo "${EPOCHREALTIME/[.,]/}"; }

wait_until() { # wait_until SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds
  local deadline=$(($(now_us) + $1 * 1000000))
  shift
  until "$@" >/dev/null 2>&1; do
    (($(now_us) < deadline)) || return 1
    sleep 0.05
  done
}

# The identity of a running process: its start time since boot, or nothing for a process that is
# gone or a zombie. A PID alone can be reused once its process is gone.
identity() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) } # the fields after the command name, which may hold spaces
  local fields
  read -ra fields <<<"$stat"
  [ "${fields[0]}" != Z ] || return 1
  echo "${fields[19]}"
}

alive() { identity "$1" >/dev/null; }

# ---- what this start launched, so a failed start can take it all down again ----

started=() # PIDs, oldest first
folder=    # the scratch folder, then the display's state folder

record() { # record PID: remembers a process this start launched, here and in the state folder
  started+=("$1")
  echo "$1 $(identity "$1" || echo gone)" >>"$folder/pids"
}

undo() { # stops what this start launched, newest first, and removes its folder
  local i pid
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null || true
  done
  for pid in "${started[@]}"; do
    wait_until 5 eval "! alive $pid" || kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true # reaps our child; its PID stays ours until then
  done
  started=()
  if [ -n "$folder" ]; then rm -rf "$folder"; fi
  folder=
}

trap undo EXIT
trap 'exit 1' INT TERM HUP

# ---- one attempt ----

failure=   # what the last failed attempt says
retryable= # set when the failure is one that a fresh attempt can get past

fail_step() { # fail_step MESSAGE LOG [retryable]: notes a failed step with its log
  failure="xenv: $1"
  if [ -s "$2" ]; then
    failure+=$'\n'"xenv: ${2##*/}:"$'\n'"$(sed 's/^/  /' "$2")"
  else
    failure+=" (${2##*/} is empty)"
  fi
  retryable=${3:-}
}

# Each wait stops early when the process it waits on, or the server, is gone; each probe has a
# time limit of its own, so a server that stops answering cannot hold the wait.
server_or_gone() { ! alive "$xvfb" || test -s "$folder/display"; }
answers_or_gone() { ! alive "$xvfb" || timeout -k 2 5 xdpyinfo -display "$display" >/dev/null 2>&1; }
wm_or_gone() {
  ! alive "$xvfb" || ! alive "$wm" ||
    timeout -k 2 5 xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"
}
desktop_or_gone() {
  ! alive "$xvfb" || ! alive "$desktop" ||
    timeout -k 2 5 xdotool search --name '^velmora-checker$' >/dev/null
}
compositor_or_gone() {
  ! alive "$xvfb" || ! alive "$compositor" ||
    timeout -k 2 5 xdotool search --name '^xcompmgr$' >/dev/null
}

attempt() { # one start; on success $display is the running display
  local size=$1
  folder=$(mktemp -d "${TMPDIR:-/tmp}/velmora-xenv-start.XXXXXX")
  # -noreset: the server would otherwise start over each time its last client leaves, which the
  # short-lived probes below do; a client arriving then meets a server in the middle of a reset.
  Xvfb -displayfd 9 -screen 0 "${size}x24" +extension COMPOSITE -nolisten tcp -noreset \
    -fbdir "$folder" -nocursor \
    9>"$folder/display" >"$folder/xvfb.log" 2>&1 </dev/null &
  xvfb=$!
  record "$xvfb"

  if ! wait_until "$STEP_SECONDS" server_or_gone || ! test -s "$folder/display"; then
    if alive "$xvfb"; then
      fail_step "Xvfb reported no display within $STEP_SECONDS s" "$folder/xvfb.log"
    else
      fail_step "Xvfb exited before reporting a display" "$folder/xvfb.log" retryable
    fi
    return 1
  fi
  display=":$(head -n1 "$folder/display")"
  # While our server runs it holds the display number, so no other start owns this folder.
  local dir
  dir=$(state_dir "$display")
  rm -rf "$dir"
  mv "$folder" "$dir"
  folder=$dir

  # -displayfd answers once the server listens; wait until it serves a client.
  if ! wait_until "$STEP_SECONDS" answers_or_gone || ! alive "$xvfb"; then
    if alive "$xvfb"; then
      fail_step "the X server on $display did not answer within $STEP_SECONDS s" \
        "$folder/xvfb.log"
    else
      fail_step "the X server on $display exited before answering" "$folder/xvfb.log" retryable
    fi
    return 1
  fi
  export DISPLAY=$display

  if [ "${XENV_NO_WM:-0}" != 1 ]; then
    openbox --sm-disable >"$folder/openbox.log" 2>&1 </dev/null &
    wm=$!
    record "$wm"
    wait_until "$STEP_SECONDS" wm_or_gone || true
    if ! alive "$xvfb"; then
      fail_step "the X server on $display exited while openbox started" "$folder/xvfb.log" retryable
      return 1
    fi
    if ! alive "$wm"; then
      fail_step "openbox exited before taking $display" "$folder/openbox.log" retryable
      return 1
    fi
    if ! wm_or_gone; then
      fail_step "openbox did not take $display within $STEP_SECONDS s" "$folder/openbox.log"
      return 1
    fi
  fi

  # The desktop: a yellow and grey checker the size of the screen, or plain grey.
  if [ "${XENV_DESKTOP:-checker}" = grey ]; then
    convert -size "$size" xc:'#808080' "$folder/checker.png" 2>"$folder/checker.log"
  else
    convert -size 20x20 xc:'#ffcc00' -fill '#555555' -draw 'rectangle 0,0 9,9' \
      -draw 'rectangle 10,10 19,19' miff:- 2>"$folder/checker.log" |
      convert -size "$size" tile:- "$folder/checker.png" 2>>"$folder/checker.log"
  fi || {
    fail_step "the desktop pattern could not be drawn" "$folder/checker.log"
    return 1
  }
  display -title velmora-checker -geometry "${size}+0+0" -backdrop "$folder/checker.png" \
    >"$folder/checker.log" 2>&1 </dev/null &
  desktop=$!
  record "$desktop"
  if ! wait_until "$STEP_SECONDS" desktop_or_gone || ! alive "$xvfb" || ! alive "$desktop"; then
    if ! alive "$xvfb"; then
      fail_step "the X server on $display exited while the desktop started" \
        "$folder/xvfb.log" retryable
    else
      fail_step "the desktop window did not appear on $display" "$folder/checker.log"
    fi
    return 1
  fi

  if [ "${XENV_NO_COMPOSITOR:-0}" != 1 ]; then
    xcompmgr >"$folder/xcompmgr.log" 2>&1 </dev/null &
    compositor=$!
    record "$compositor"
    # Its window appears once it owns the compositing selection.
    if ! wait_until "$STEP_SECONDS" compositor_or_gone || ! alive "$xvfb" ||
      ! alive "$compositor"; then
      if ! alive "$xvfb"; then
        fail_step "the X server on $display exited while xcompmgr started" \
          "$folder/xvfb.log" retryable
      else
        fail_step "xcompmgr did not start on $display" "$folder/xcompmgr.log"
      fi
      return 1
    fi
  fi
}

start() {
  local size=${XENV_SIZE:-640x400}
  local n
  for ((n = 1; n <= ATTEMPTS; n++)); do
    if attempt "$size"; then
      started=() # from here on `stop` owns them
      folder=
      echo "$display"
      return 0
    fi
    undo
    echo "$failure" >&2
    [ -n "$retryable" ] || break
    if ((n < ATTEMPTS)); then echo "xenv: starting again (attempt $((n + 1)) of $ATTEMPTS)" >&2; fi
  done
  echo "xenv: start failed" >&2
  exit 1
}

stop() {
  local dir
  dir=$(state_dir "$1")
  [ -f "$dir/pids" ] || return 0
  local lines
  lines=$(tac "$dir/pids") # newest first: compositor, desktop, window manager, then the server
  # The display number stays taken until the server is gone, so no new start can meet this
  # folder's removal.
  rm -rf "$dir"
  local pid id server="" server_id=""
  while read -r pid id; do
    # Only a process that is still the one recorded: its PID may have been reused since. (A
    # folder written before identities were recorded has none.)
    [ -z "$id" ] || [ "$(identity "$pid" || true)" = "$id" ] || continue
    kill "$pid" 2>/dev/null || true
    server=$pid server_id=$id
  done <<<"$lines"
  [ -n "$server" ] || return 0
  still_server() { [ "$(identity "$server" || true)" = "$server_id" ]; }
  if wait_until 5 eval '! still_server'; then return 0; fi
  if still_server; then kill -9 "$server" 2>/dev/null || true; fi
}

end_server() { # end-server :N
  local pid id
  read -r pid id <"$(state_dir "$1")/pids" 2>/dev/null ||
    { echo "xenv: no display $1 was started here" >&2; return 1; }
  # The first line is the server's; only the process recorded, since its PID may have been reused.
  if [ -z "$id" ] || [ "$(identity "$pid" || true)" != "$id" ]; then
    echo "xenv: the X server of $1 has already gone" >&2
    return 1
  fi
  kill "$pid"
  wait_until 10 eval "! alive $pid" || { echo "xenv: the X server of $1 did not end" >&2; return 1; }
}

shot() { # shot :N OUT [GEOMETRY]
  local frame
  frame="$(state_dir "$1")/Xvfb_screen0"
  [ -f "$frame" ] || { echo "xenv: no framebuffer file for display $1 ($frame)" >&2; return 1; }
  local crop=()
  [ -z "${3:-}" ] || crop=(-crop "$3" +repage)
  # The file is the live framebuffer: a copy first, so the picture is of one moment. (-strip: the
  # dump's window name would else go on as a comment into the image and the files made from it.)
  local copy
  copy=$(mktemp "${TMPDIR:-/tmp}/velmora-xenv-shot.XXXXXX")
  if ! cp "$frame" "$copy" || ! timeout 30 convert "xwd:$copy" "${crop[@]}" -strip "$2"; then
    rm -f "$copy"
    echo "xenv: the screenshot of $1 failed" >&2
    return 1
  fi
  rm -f "$copy"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:?usage: xenv.sh stop :N}" ;;
  shot) shot "${2:?usage: xenv.sh shot :N OUT [WxH+X+Y]}" "${3:?usage: xenv.sh shot :N OUT [WxH+X+Y]}" "${4:-}" ;;
  end-server) end_server "${2:?usage: xenv.sh end-server :N}" ;;
  *)
    echo "usage: xenv.sh start | stop :N | shot :N OUT [WxH+X+Y] | end-server :N" >&2
    exit 2
    ;;
esac
