#!/usr/bin/env bash
# Sets up what the Linux program needs (scripts/setup.sh's linux part), builds the program alone
# and runs it; the Windows dependencies and the builds of the tests, benchmarks and tools come
# with scripts/test.sh. With --xvfb (or VELMORA_XVFB=1) it runs on a virtual display with a window
# manager and a compositor, for machines without a screen.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
bash "$ROOT/scripts/setup.sh" linux
source "$ROOT/scripts/env.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)" --target velmora
exec "$ROOT/scripts/launch.sh" "$@" "$ROOT/build/src/velmora"
