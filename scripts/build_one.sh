#!/usr/bin/env bash
# Configures and builds one build folder of scripts/test.sh, each step under a time limit:
#   build_one.sh DIR [cmake options...]      (DIR relative to the source folder)
# with VELMORA_JOBS (default: the processors there are) jobs at once. The compilers run through
# ccache, whose cache of this machine's compiled objects (beside the built Windows dependencies)
# every clone shares: paths under the clone are hashed relative to it, and an object is looked up
# by its source and every header the compiler read for it.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tests/support/limit.sh"
dir=$1
shift
launcher=()
if command -v ccache >/dev/null; then
  cache="env;CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/velmora/ccache;CCACHE_BASEDIR=$ROOT"
  cache+=";CCACHE_NOHASHDIR=1;CCACHE_DEPEND=1;ccache"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$cache" -DCMAKE_CXX_COMPILER_LAUNCHER="$cache")
fi
limit 600 "configuring $dir" cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DVELMORA_WERROR=ON \
  "${launcher[@]}" "$@" >/dev/null
limit 3600 "building $dir" cmake --build "$ROOT/$dir" -j"${VELMORA_JOBS:-$(nproc)}"
