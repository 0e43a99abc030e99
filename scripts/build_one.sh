#!/usr/bin/env bash
# Configures and builds one build folder of scripts/test.sh, each step under a time limit:
#   build_one.sh DIR [cmake options...]      (DIR relative to the source folder)
# with VELMORA_JOBS (default: the processors there are) jobs at once.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tests/support/limit.sh"
dir=$1
shift
limit 600 "configuring $dir" cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DVELMORA_WERROR=ON "$@" \
  >/dev/null
limit 3600 "building $dir" cmake --build "$ROOT/$dir" -j"${VELMORA_JOBS:-$(nproc)}"
