#!/usr/bin/env bash
# Real processes named under Wine, whatever their file name: idle_process is copied to a file name
# and started, and velmora_scripted's trace presents at 60 frames a second for it (its process
# id in VELMORA_SCRIPTED_PID), so the capture names it through the system's own process calls.
# Once for a name outside the ANSI code page ("ゲーム Café.exe") and once for an ASCII one:
#  - Main shows 60.00 (the process was named, by the name the trace's target takes from it);
#  - the Config page's program list offers it, and choosing it logs "<name>を測定します": the
#    name the list carries;
#  - while it runs no "exitcode" line is logged; once it has ended (exit code 3) and the Config
#    page is built again, "exitcode 3" and "<pid>: <name>が終了しています" are logged and the
#    list offers nothing;
#  - "syslog.txt" holds these lines byte for byte in UTF-8, and no failed name query.
#   wine_process_names.sh BIN_DIR LINUX_BUILD XENV [SHOTS]
# BIN_DIR holds velmora_scripted.exe, idle_process.exe and the DLLs; LINUX_BUILD the Linux helpers
# (send_close_request, read_shown_values); with SHOTS (a folder) the screenshots are
# kept there. Runs in the Wine prefix of VELMORA_WINEPREFIX (see tests/support/wine_run.sh).
set -euo pipefail
BIN=$1 LINUX=$2 XENV=$3 SHOTS=${4:-}
source "$(dirname "$0")/window_setup.sh" wine_names_
unset VELMORA_GPU_LIB # the Linux library's path; the Windows program loads the DLL beside it
for f in velmora_scripted.exe idle_process.exe; do [ -f "$BIN/$f" ] || fail "no $BIN/$f"; done

OPTION_ROW="76 13 100 49" # inside the open list's first option; background beside the encoding's box
# (an empty list opens as a thin strip above it)
# has_line FILE LINE: LINE is a whole line of FILE, byte for byte.
has_line() { LC_ALL=C grep -Fxq -- "$2" "$1"; }

# run NAME TAG: one run with the process under file name NAME, its files under $WORK/TAG.
run() {
  local name=$1 tag=$2
  start_named_presenter "$name" "$tag"
  local dir="$WORK/$tag" child=$CHILD app=$APP pid=$CHILD_PID
  click 225 113 # "Config", bottom right
  click 100 34  # the program list
  shot "${tag}_list"
  dark "${tag}_list" $OPTION_ROW || fail "$tag: the open program list offers no program"
  click 100 54 # its option, the only program that presents

  # The process ends; the Config page, still shown, is built again on the next input.
  : >"${dir}_child/stop"
  local status=0
  wait_exit "$child" 30 || status=$?
  [ "$status" = 3 ] || fail "$tag: \"$name\" ended with $status, not 3"
  within 10 xdotool mousemove $((left + 200)) $((top + 80)) mousemove $((left + 201)) $((top + 81)) ||
    fail "$tag: the pointer could not be moved"
  sleep 1
  click 100 34 # the program list again
  shot "${tag}_pruned"
  light "${tag}_pruned" $OPTION_ROW || fail "$tag: the program list still offers a program after it ended"
  click 100 34 # closed again

  within 10 "$SEND_CLOSE" "$(program_window)" || fail "$tag: no close request could be sent"
  status=0
  wait_exit "$app" 30 || status=$?
  [ "$status" = 0 ] || fail "$tag: velmora_scripted.exe ended with $status"
  local log="${dir}_app/syslog.txt"
  [ -f "$log" ] || fail "$tag: no syslog.txt"
  has_line "$log" "${name}を測定します" || fail "$tag: syslog.txt lacks \"${name}を測定します\""
  in_order "$log" "${name}を測定します" "exitcode 3" "$pid: ${name}が終了しています"
  # Pruned only once it had ended: every "exitcode" line gives its exit code. A present sent just
  # before the end can reach the capture after the first prune; the ended process, still open
  # to the trace, is then named again and pruned again by the next build, with the same lines.
  local codes
  codes=$(grep '^exitcode ' "$log" | sort -u | paste -sd ' ')
  [ "$codes" = "exitcode 3" ] || fail "$tag: the exitcode lines are \"$codes\", not only \"exitcode 3\""
  ! grep -q 'QueryProcessName' "$log" || fail "$tag: a name query failed: $(grep QueryProcessName "$log")"
  echo "wine process names: \"$name\" (pid $pid) named, listed, chosen and pruned once ended: ok"
}

run "ゲーム Café.exe" japanese
run "plain_game.exe" ascii
