#!/usr/bin/env bash
# Runs a command on the current display, or with --xvfb (or VELMORA_XVFB=1) on a private virtual
# display with a window manager, a patterned desktop and a compositor, which is torn down when the
# command ends. The command's exit status is kept.
#   launch.sh [--xvfb] COMMAND...
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)

xvfb=${VELMORA_XVFB:-0}
if [ "${1:-}" = --xvfb ]; then
  xvfb=1
  shift
fi
[ $# -gt 0 ] || { echo "usage: launch.sh [--xvfb] COMMAND..." >&2; exit 2; }

if [ "$xvfb" != 1 ]; then
  exec "$@"
fi

display=$("$ROOT/tests/support/xenv.sh" start)
trap '"$ROOT/tests/support/xenv.sh" stop "$display"' EXIT
status=0
DISPLAY=$display "$@" || status=$?
exit "$status"
