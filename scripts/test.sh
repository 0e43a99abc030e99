#!/usr/bin/env bash
# Sets everything up, checks the formatting, then builds and runs every test: the normal build,
# the Windows cross build with its tests and smoke runs under Wine, and the Linux suite under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer.
#
# Every step that can wait runs under a time limit and a name (tests/support/limit.sh): a step
# that hangs fails within its limit, says which step it was and what it was still waiting in,
# and leaves none of its processes behind. The limits are for a loaded two-core machine. Each
# phase's time is printed at the end.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tests/support/limit.sh"
JOBS=${VELMORA_JOBS:-$(nproc)}

TIMES=()
phase_name=
phase_started=$SECONDS
phase() { # phase NAME: ends the phase before (noting its time) and begins NAME
  if [ -n "$phase_name" ]; then TIMES+=("$phase_name: $((SECONDS - phase_started)) s"); fi
  phase_name=$1 phase_started=$SECONDS
  [ -z "$1" ] || echo "== $1"
}
report_times() {
  phase ""
  echo "== times (total $SECONDS s)"
  printf '  %s\n' "${TIMES[@]}"
}

on_exit() {
  local status=$?
  ((status == 0)) || echo "== FAILED in: $phase_name (status $status)" >&2
}
trap on_exit EXIT

phase "set-up"
limit 2400 "set-up: Debian packages, Dawn, lavapipe, the Windows dependencies' cross build" \
  bash "$ROOT/scripts/setup.sh"
source "$ROOT/scripts/env.sh"

build() { # build DIR [cmake options...]
  local dir=$1
  shift
  limit 600 "configuring $dir" cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DVELMORA_WERROR=ON "$@" \
    >/dev/null
  limit 2700 "building $dir" cmake --build "$ROOT/$dir" -j"$JOBS"
}

run_ctest() { # run_ctest DIR [ctest options...]: each test has its own limit too (CMake's TIMEOUT)
  local dir=$1
  shift
  (cd "$ROOT/$dir" && limit 2700 "the tests of $dir (ctest)" ctest --output-on-failure -j"$JOBS" "$@")
}

phase "formatting"
(cd "$ROOT" && find etw src tests bench tools fuzz \( -name '*.cpp' -o -name '*.hpp' \) -print0 |
  limit 600 "the formatting check (clang-format)" xargs -0 clang-format --dry-run --Werror)

phase "Linux build"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase "Linux tests"
run_ctest build

phase "Windows build (mingw-w64)"
build build-win -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release

phase "Windows tests, smoke runs and package under Wine"
limit 3600 "the Windows part (scripts/test_windows.sh)" bash "$ROOT/scripts/test_windows.sh"

phase "AddressSanitizer and UndefinedBehaviorSanitizer build"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=address,undefined
phase "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan -LE no_sanitizer

phase "ThreadSanitizer build"
build build-tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=thread
phase "tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/support/tsan_tbb.supp \
  run_ctest build-tsan -LE no_sanitizer
report_times
