#!/usr/bin/env bash
# Screenshot of the scene demo in the real window on a virtual display with a compositor over a
# patterned desktop.   scene_demo.sh BUILD_DIR OUT.png [scene_demo options...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
build=$1 out=$2
shift 2
source "$ROOT/scripts/env.sh"
display=$("$ROOT/tests/support/xenv.sh" start)
trap '"$ROOT/tests/support/xenv.sh" stop "$display"' EXIT
export DISPLAY=$display
timeout 120 "$build/tools/scene_demo" --frames 240 "$@" &
demo=$!
sleep 2.5
"$ROOT/tests/support/xenv.sh" shot "$display" "$out"
wait "$demo"
