#!/usr/bin/env bash
# The Windows program in a console of its own under Wine, as the desktop starts it, acted on
# from outside through tests/win/console_launcher:
#  1. velmora_scripted.exe records, then gets Ctrl+C on its console: it ends as when its window
#     is closed: status 0, the shutdown's console lines in order, "syslog.txt" ending with the
#     shutdown's lines, and the recording's result file with its values (60 each).
#  2. The same, run from the shell, with the session's end (Wine's log-off, wineboot
#     --end-session) in place of Ctrl+C: a program with windows gets it as window messages.
#  3. velmora.exe stops at the consumer, which Wine refuses: the session's provider is disabled
#     and the session stopped after the refused open, and the console, which holds the program
#     alone, stays open with the "Error: " line until a key is pressed; then status 1.
# Wine 8 delivers no Ctrl+Break (its GenerateConsoleCtrlEvent refuses it), and closing the
# console's window ends the program without a console event, so those two are left to a real
# Windows machine, as is the system's shutdown.
#   wine_console_close.sh WIN_BIN
# Needs DISPLAY and the Wine prefix of tests/support/wine_run.sh.
set -euo pipefail
WIN_BIN=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WINE_RUN="$HERE/../support/wine_run.sh"
source "$HERE/../../scripts/env.sh"
[ -n "${DISPLAY:-}" ] || { echo "FAIL: wine_console_close.sh needs a display" >&2; exit 1; }
unset VELMORA_GPU_LIB # the Linux library's path; the Windows program loads the DLL beside it

WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine-console.XXXXXX")
PIDS=
cleanup() {
  local pid
  for pid in $PIDS; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT
# fail, wait_until, wait_exit and in_order; the window's place and clicks on it.
source "$HERE/e2e_lib.sh"
source "$HERE/window_lib.sh"

windows_path() { timeout 60 "$WINE_RUN" winepath -w "$1"; }

# launch NAME ACTION PROGRAM: the launcher in $WORK/NAME, its pid in $PID, its output in
# NAME.out and NAME.err (Wine's own lines there too). With ACTION "shell" the program runs on
# the shell's console in place of the launcher, its output in NAME/console.out and console.err.
launch() {
  local name=$1 action=$2 program=$3
  mkdir -p "$WORK/$name"
  printf 'api = "vulkan"\nprovider = "default"\nencode = "UTF-8"\n\n[fps_threshold]\n\n[graphics]\napi = "vulkan"\nchart = "default"\nmsaa = 4\n' \
    >"$WORK/$name/config.toml"
  if [ "$action" = shell ]; then
    (cd "$WORK/$name" && exec env WINEDEBUG=-all timeout 300 "$WINE_RUN" "$WIN_BIN/$program" \
      >console.out 2>console.err) &
  else
    (cd "$WORK/$name" && exec env WINEDEBUG=-all,fixme+eventlog,fixme+advapi timeout 300 "$WINE_RUN" \
      "$WIN_BIN/console_launcher.exe" "$action" go "$(windows_path "$WIN_BIN/$program")" \
      >"$WORK/$name.out" 2>"$WORK/$name.err") &
  fi
  PID=$!
  PIDS="$PIDS $PID"
}

# close_a_recording NAME ACTION HOW COMMAND...: velmora_scripted.exe, started by launch NAME
# ACTION, records; then COMMAND closes it (HOW in the messages). It ends as when its window is
# closed.
close_a_recording() {
  local name=$1 action=$2 how=$3
  shift 3
  launch "$name" "$action" velmora_scripted.exe
  wait_until 60 program_window || fail "velmora_scripted.exe: no window within 60 s"
  wait_until 30 grep -q '^"CurrentSession"' "$WORK/$name/console.out" ||
    fail "velmora_scripted.exe: the session did not start within 30 s"
  # The program's window stays on top of its console: a click on its record button starts a
  # recording of the scripted target, which it measures from the start.
  window_place
  click 15 7
  sleep 4 # a few values recorded
  "$@" || fail "$how: '$*' failed"
  local status=0
  wait_exit "$PID" 90 || status=$?
  [ "$status" = 0 ] || fail "velmora_scripted.exe: exit status $status after $how"
  tr -d '\r' <"$WORK/$name/console.out" >"$WORK/${name}_console.txt"
  shutdown_on_console "$WORK/${name}_console.txt"
  local log="$WORK/$name/syslog.txt"
  [ -f "$log" ] || fail "velmora_scripted.exe: no syslog.txt after $how"
  shutdown_ends_log "$log" velmora_scripted.exe
  # The recording ended with the close: its file holds the values, 60 each, and no summary.
  local files values
  files=$(ls "$WORK/$name/logs" 2>/dev/null || true)
  [ "$(wc -w <<<"$files")" = 1 ] || fail "velmora_scripted.exe: logs/ holds '$files' after $how"
  values=$(tail -c +4 "$WORK/$name/logs/$files")
  [[ $values =~ ^(60\.00,)+$ ]] || fail "velmora_scripted.exe: the result file holds '$values'"
  ! grep -q '^Avg: ' "$log" || fail "velmora_scripted.exe: a summary in syslog.txt"
  echo "wine console: $how during a recording: status 0, the shutdown's lines on the console and" \
    "in syslog.txt, $(tr -cd , <<<"$values" | wc -c) values in $files: ok"
}

# ---- 1. Ctrl+C ---------------------------------------------------------------------------------
launcher_acts() { # the launcher's action on the console of launch NAME
  touch "$WORK/$1/go"
  wait_until 10 grep -q "^console_launcher: .* sent" "$WORK/$1.out"
}
close_a_recording ctrl_c ctrl-c Ctrl+C launcher_acts ctrl_c

# ---- 2. the session's end ----------------------------------------------------------------------
# Wine's log-off: every program with windows gets the session's end messages, and one still
# running once its windows have answered is ended. Wine's console window is a program of its
# own, ended with its console's programs before their turn, so here the program runs on the
# shell's console.
end_session() { timeout 60 "$WINE_RUN" wineboot --end-session; }
close_a_recording end_session shell "the session's end" end_session

# ---- 3. a failed start-up on a console of its own -----------------------------------------------
launch key key velmora.exe
# The refused consumer, then the provider disabled and the session stopped by its handle.
stopped() {
  tr -d '\r' <"$WORK/key.err" | awk '/OpenTraceA/ { open = 1 }
    open && /EnableTraceEx2 .*, 0, 0, 0, 0, 0, / { disabled = 1 }
    disabled && /ControlTraceA \([0-9a-f]+, \(null\), / { stopped = 1 } END { exit !stopped }'
}
wait_until 90 stopped || fail "velmora.exe: no disable and stop after the refused consumer within 90 s"
sleep 2 # the program waits for its key now, if it waits at all
touch "$WORK/key/go"
status=0
wait_exit "$PID" 90 || status=$?
grep -q '^console_launcher: key sent' "$WORK/key.out" || fail "the program had ended before its key"
[ "$status" = 1 ] || fail "velmora.exe: exit status $status after the key"
tr -d '\r' <"$WORK/key.out" | sed -n 's/^console: //p' >"$WORK/key_console.txt"
in_order "$WORK/key_console.txt" '"CurrentSession"' "Error: ErrorAccessDenied" \
  "Press any key to close this window."
echo "wine console: velmora.exe's own console kept the error until a key; session stopped: ok"
