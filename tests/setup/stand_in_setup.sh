#!/usr/bin/env bash
# A set-up of a prefix through the cache of built dependencies (scripts/deps_cache.sh), as
# scripts/setup_windows.sh does it, with a stand-in build of a few small files in place of the
# real one:
#   stand_in_setup.sh KEY_TEXT PREFIX       (its last line: "entry: FOLDER")
# Every build appends its set-up's PID to the file $STAND_IN_BUILDS. With STAND_IN_MEET=N each
# build waits until N builds have begun, so that they run at once; with STAND_IN_FAIL=1 each
# fails half-way; with STAND_IN_HOLD=FILE the set-up, once it has its entry, makes FILE.held and
# waits (60 s at most) until FILE is there. A build that finds another build's file in its folder
# fails.
set -euo pipefail
source "$(cd "$(dirname "$0")/../.." && pwd)/scripts/deps_cache.sh"
KEY_TEXT=$1
PREFIX=$2

stand_in_build() { # stand_in_build FOLDER
  local folder=$1 waited=0
  echo "$$" >>"$STAND_IN_BUILDS"
  mkdir -p "$folder/bin" "$folder/lib"
  echo "$KEY_TEXT" >"$folder/bin/tool.dll"
  echo "$$" >"$folder/lib/builder"
  while (($(wc -l <"$STAND_IN_BUILDS") < ${STAND_IN_MEET:-0})); do
    if ((++waited > 200)); then
      echo "stand-in build: the other $STAND_IN_MEET builds did not begin" >&2
      return 1
    fi
    sleep 0.05
  done
  sleep 0.2
  if [ -n "${STAND_IN_FAIL:-}" ]; then
    echo "stand-in build: failing half-way, as asked" >&2
    return 1
  fi
  if [ "$(cat "$folder/lib/builder")" != "$$" ]; then
    echo "stand-in build: another build wrote into $folder" >&2
    return 1
  fi
  echo "library for $KEY_TEXT" >"$folder/lib/libstandin.a"
  ln -s /usr/include "$folder/include"
}

deps_cache_ensure standin "$KEY_TEXT" stand_in_build
if [ -n "${STAND_IN_HOLD:-}" ]; then
  touch "$STAND_IN_HOLD.held"
  for ((waited = 0; waited < 1200; waited++)); do
    [ -e "$STAND_IN_HOLD" ] && break
    sleep 0.05
  done
  [ -e "$STAND_IN_HOLD" ] || { echo "stand-in set-up: $STAND_IN_HOLD did not come" >&2; exit 1; }
fi
deps_cache_install "$DEPS_CACHE_ENTRY" "$PREFIX"
echo "entry: $DEPS_CACHE_ENTRY"
