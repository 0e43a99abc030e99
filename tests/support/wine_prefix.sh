#!/usr/bin/env bash
# A private 64-bit Wine prefix for one test run, with its own persistent Wine server, so that
# each test does not start one.
#
#   wine_prefix.sh start DIR    makes the prefix in DIR (which must not exist) and starts its server
#   wine_prefix.sh stop DIR     ends that prefix's server and removes DIR
#
# A failed start leaves nothing behind.
set -euo pipefail

env_for() {
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
}

stop() {
  local dir=$1
  [ -d "$dir" ] || return 0
  env_for "$dir"
  # The server keeps its lock in a folder of the temporary folder named after the prefix's
  # device and inode, which outlives the prefix.
  local server
  server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$dir"))
  # Ends only this prefix's server (and with it the prefix's programs).
  timeout 30 wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
  rm -rf "$dir"
  local lock_dir
  for lock_dir in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
    [ -O "$lock_dir" ] || continue
    rm -rf "$lock_dir"
    rmdir "$(dirname "$lock_dir")" 2>/dev/null || true
  done
}

start() {
  local dir=$1
  [ ! -e "$dir" ] || { echo "wine_prefix.sh: $dir exists" >&2; return 1; }
  mkdir -p "$dir"
  env_for "$dir"
  # Booted, then kept running; the first program after that starts the prefix's desktop, which
  # takes seconds, so that is done here too rather than in the first test.
  # Without the randomised layout, as tests/support/wine_run.sh starts every program.
  local fixed=(setarch "$(uname -m)" --addr-no-randomize)
  if ! { timeout 120 "${fixed[@]}" wineboot -i >"$dir.log" 2>&1 && timeout 60 wineserver -w &&
         timeout 30 wineserver -p && timeout 60 "${fixed[@]}" wine cmd /c exit >>"$dir.log" 2>&1; }; then
    echo "wine_prefix.sh: making the prefix failed:" >&2
    cat "$dir.log" >&2
    rm -f "$dir.log"
    stop "$dir"
    return 1
  fi
  rm -f "$dir.log"
  [ -f "$dir/system.reg" ] || { echo "wine_prefix.sh: wineboot made no registry" >&2; stop "$dir"; return 1; }
}

case ${1:-} in
start) start "$2" ;;
stop) stop "$2" ;;
*) echo "usage: wine_prefix.sh start|stop DIR" >&2; exit 2 ;;
esac
