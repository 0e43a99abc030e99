#!/usr/bin/env bash
# Sets everything up, builds Velmora and runs it. With --xvfb (or VELMORA_XVFB=1) it runs on a
# virtual display with a window manager and a compositor, for machines without a screen.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
bash "$ROOT/scripts/setup.sh"
source "$ROOT/scripts/env.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)"

if [ -x "$ROOT/build/src/velmora" ]; then
  exec "$ROOT/scripts/launch.sh" "$@" "$ROOT/build/src/velmora"
fi
echo "run: built the capture library; the window program is not part of this build yet"
