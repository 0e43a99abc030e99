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
  [ -z "${WINE_DIR:-}" ] || end_wine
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

phase "Windows tests under Wine"
# One virtual display and one private 64-bit prefix for the whole Windows part (Wine's Vulkan
# needs its X11 driver, so even the GPU tests without a window need the display), removed with
# the prefix's server however the run ends.
WINE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine.XXXXXX")
export VELMORA_WINEPREFIX="$WINE_DIR/prefix"
WINE_DISPLAY=
end_wine() {
  limit 120 "stopping the Wine prefix's server" \
    bash "$ROOT/tests/support/wine_prefix.sh" stop "$VELMORA_WINEPREFIX" || true
  [ -z "$WINE_DISPLAY" ] ||
    limit 60 "stopping the display $WINE_DISPLAY" "$ROOT/tests/support/xenv.sh" stop "$WINE_DISPLAY" ||
    true
  rm -rf "$WINE_DIR"
  WINE_DIR=
}
WINE_DISPLAY=$(limit 400 "a virtual display for the Windows tests" "$ROOT/tests/support/xenv.sh" start)
DISPLAY=$WINE_DISPLAY limit 400 "making the Wine prefix (wineboot, its server and desktop)" \
  bash "$ROOT/tests/support/wine_prefix.sh" start "$VELMORA_WINEPREFIX"
DISPLAY=$WINE_DISPLAY run_ctest build-win

phase "Windows smoke runs under Wine"
# Each on a display of its own, over a grey desktop.
limit 600 "Wine smoke runs (tests/app/wine_smoke.sh): windows, first frames, shown values, exits" \
  bash "$ROOT/tests/app/wine_smoke.sh" "$ROOT/build-win/bin" "$ROOT/build"
limit 400 "Wine page clicks (tests/app/wine_pages.sh): the window, its pages and its close" \
  bash "$ROOT/tests/app/wine_pages.sh" "$ROOT/build-win/bin" "$ROOT/build" "$ROOT/tests/support/xenv.sh"
phase "Windows package, unzipped and run under Wine"
limit 1200 "the Windows package (scripts/package-windows.sh)" bash "$ROOT/scripts/package-windows.sh"
limit 600 "the package's smoke runs (tests/app/wine_package_smoke.sh)" \
  bash "$ROOT/tests/app/wine_package_smoke.sh" \
  "$ROOT/dist/velmora-windows-x64.zip" "$ROOT/build-win/bin" "$ROOT/build"
end_wine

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
