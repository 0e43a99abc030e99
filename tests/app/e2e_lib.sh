# Helpers for the end-to-end runs: a private display, a fresh working directory and runtime
# folder, the program started in them, and order checks on its output. Sourced by e2e_*.sh.
#   VELMORA, SEND_CLOSE and XENV name the program, the close-request helper and xenv.sh.
# Every call to the display goes through `within` (tests/support/limit.sh), so a display that
# stops answering fails the run with the call it was waiting for.

source "$(dirname "${BASH_SOURCE[0]}")/../support/limit.sh"

fail() {
  echo "FAIL: $*" >&2
  for f in "$WORK"/*.out "$WORK"/*.err "$WORK"/*/syslog.txt; do
    [ -f "$f" ] && { echo "== $f" >&2; cat "$f" >&2; }
  done
  show_windows_and_processes >&2
  exit 1
}

# What was on the display and how the started programs stood when a run failed.
show_windows_and_processes() {
  local id pid
  if [ -n "${DISPLAY:-}" ]; then
    echo "== the display's windows named Velmora (id, process, geometry)"
    for id in $(timeout 10 xdotool search --name '^Velmora$' 2>/dev/null); do
      echo "$id $(timeout 10 xdotool getwindowpid "$id" 2>/dev/null || echo '?')" \
        "$(timeout 10 xdotool getwindowgeometry "$id" 2>/dev/null | tr '\n' ' ')"
    done
  fi
  for pid in $(printf '%s\n' ${PIDS:-} ${PID:-} | sort -u); do
    echo "== process $pid and its children, a line a thread (state, kernel wait, elapsed)"
    ps -L -o pid,lwp,stat,wchan:24,etime,comm --pid "$pid" --ppid "$pid" 2>/dev/null || true
  done
}

e2e_setup() {
  e2e_setup_without_display
  DISPLAY_NAME=$(limit 400 "a virtual display for ${0##*/}" "$XENV" start) ||
    { echo "FAIL: no virtual display (see above)" >&2; exit 1; }
  export DISPLAY=$DISPLAY_NAME
}

# The working directory and runtime folder only; DISPLAY is left to the caller.
e2e_setup_without_display() {
  # The GPU library and the software Vulkan driver the program runs on here.
  source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/env.sh"
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmora-e2e.XXXXXX")
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  DISPLAY_NAME=
  trap e2e_teardown EXIT
}

# ours PID: whether PID is still a running child of this script (a PID is reused once its
# process is gone and reaped).
ours() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  local fields
  read -ra fields <<<"$stat"
  [ "${fields[0]}" != Z ] && [ "${fields[1]}" = "$$" ]
}

e2e_teardown() {
  local pid
  for pid in ${PIDS:-}; do
    if ours "$pid"; then kill -9 "$pid" 2>/dev/null || true; fi
  done
  if [ -n "${DISPLAY_NAME:-}" ]; then within 60 "$XENV" stop "$DISPLAY_NAME" || true; fi
  rm -rf "$WORK"
}

# start_program NAME: runs the program in $WORK/NAME; its pid in $PID, output in NAME.out/.err.
start_program() {
  mkdir -p "$WORK/$1"
  (cd "$WORK/$1" && exec "$VELMORA" >"$WORK/$1.out" 2>"$WORK/$1.err") &
  PID=$!
  PIDS="${PIDS:-} $PID"
}

# start_and_close NAME: starts the program in $WORK/NAME (start_program), sends the close request
# once its session runs, and checks the exit status (0) and the shutdown's console lines.
start_and_close() {
  local name=$1 status=0 window
  start_program "$name"
  wait_until 30 window_of "$PID" || fail "$name: no window within 30 s"
  wait_until 30 grep -q '^"CurrentSession"$' "$WORK/$name.out" || fail "$name: the session did not start"
  window=$(window_of "$PID")
  # The consumer opens right after the session; give it a moment.
  sleep 0.5
  within 10 "$SEND_CLOSE" "$window" || fail "no close request could be sent"
  wait_exit "$PID" 15 || status=$?
  [ "$status" = 0 ] || fail "$name: exit status $status"
  shutdown_on_console "$WORK/$name.out"
}

# wait_until SECONDS COMMAND...: polls COMMAND every 50 ms until it succeeds, for SECONDS at most.
wait_until() {
  local end=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < end)) || return 1
    sleep 0.05
  done
}

# The id of the program's window whose process is PID (several instances may be open).
window_of() {
  local id
  for id in $(within 10 xdotool search --name '^Velmora$' 2>/dev/null); do
    if [ "$(within 10 xdotool getwindowpid "$id" 2>/dev/null)" = "$1" ]; then echo "$id"; return 0; fi
  done
  return 1
}

# wait_exit PID SECONDS: the exit status, or fails after SECONDS.
wait_exit() {
  local tries=$(($2 * 20))
  for ((i = 0; i < tries; i++)); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1" && return 0 || return $?
    fi
    sleep 0.05
  done
  fail "process $1 still running after $2 s"
}

# in_order FILE LINE...: every LINE occurs as a whole line of FILE, in this order.
in_order() {
  local file=$1; shift
  printf '%s\n' "$@" >"$WORK/expected.txt"
  awk 'NR == FNR { want[++n] = $0; next }
       k == 0 { k = 1 }
       k <= n && $0 == want[k] { k++ }
       END { exit (k <= n) ? 1 : 0 }' "$WORK/expected.txt" "$file" ||
    fail "$file lacks, in order: $*"
}

# shutdown_on_console FILE: the console lines of the shutdown, in its order.
shutdown_on_console() {
  in_order "$1" \
    "closing!" \
    "has successfully sent a close message." \
    "timer thread has been closed!" \
    "send_back thread has been closed!" \
    "query_ft thread has been closed!" \
    "pass8: has successfully disabled a provider." \
    "pass9: closed a trace." \
    "pass10" \
    "proctrace thread has been closed!" \
    "終了処理に入ります"
}

# shutdown_ends_log LOG WHAT: "syslog.txt" ends with the shutdown's lines, in its order.
shutdown_ends_log() {
  [ "$(tail -n1 "$1")" = "proctraceスレッドを正常に終了しました。" ] || fail "$2: syslog.txt ends otherwise"
  sed -n '/^終了メッセージを送信しました。$/,$p' "$1" >"$WORK/tail.txt"
  in_order "$WORK/tail.txt" \
    "終了メッセージを送信しました。" \
    "timerスレッドを正常に終了しました。" \
    "send_backスレッドを正常に終了しました。" \
    "query_ftスレッドを正常に終了しました。" \
    "pass8: providerを正常に無効にしました。" \
    "pass9: traceを正常に終了しました。" \
    "pass10: etwを正常に終了しました。" \
    "proctraceスレッドを正常に終了しました。"
}

# recording_saved NAME: the run in $WORK/NAME measured the emitter (presenting at 100 frames a
# second) and its close saved the work: "syslog.txt" ends with the shutdown's lines, and logs/
# holds one result file whose values are about 100 each; their count in $RECORDED.
recording_saved() {
  local name=$1 log="$WORK/$1/syslog.txt" files values
  [ -f "$log" ] || fail "$name: no syslog.txt"
  grep -qx 'present_emitterを測定します' "$log" || fail "$name: the emitter was not chosen"
  shutdown_ends_log "$log" "$name"
  files=$(ls "$WORK/$name/logs" 2>/dev/null || true)
  [ "$(wc -w <<<"$files")" = 1 ] || fail "$name: logs/ holds '$files'"
  values=$(tail -c +4 "$WORK/$name/logs/$files")
  [[ $values =~ ^([0-9]+\.[0-9][0-9],)+$ ]] || fail "$name: the result file holds '$values'"
  tr , '\n' <<<"$values" | awk 'NF && ($1 < 90 || $1 > 110) { bad = 1 } END { exit bad }' ||
    fail "$name: values far from 100: $values"
  RECORDED=$(tr -cd , <<<"$values" | wc -c)
}
