#!/usr/bin/env bash
# Sets everything up, checks the formatting, then builds and runs every test: the normal build,
# the Windows cross build with its tests and smoke runs under Wine, and the Linux suite under
# AddressSanitizer + UndefinedBehaviorSanitizer and under ThreadSanitizer.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
bash "$ROOT/scripts/setup.sh"
source "$ROOT/scripts/env.sh"
JOBS=${VELMORA_JOBS:-$(nproc)}

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DVELMORA_WERROR=ON "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j"$JOBS"
}

run_ctest() {  # run_ctest DIR [ctest options...]
  local dir=$1; shift
  (cd "$ROOT/$dir" && ctest --output-on-failure -j"$JOBS" "$@")
}

echo "== formatting"
(cd "$ROOT" && find etw src tests bench tools fuzz \( -name '*.cpp' -o -name '*.hpp' \) -print0 |
  xargs -0 clang-format --dry-run --Werror)

echo "== tests"
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest build

echo "== Windows build (mingw-w64)"
WIN_STARTED=$SECONDS
build build-win -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release

echo "== Windows tests and smoke runs under Wine"
# One virtual display and one private 64-bit prefix for the whole Windows part (Wine's Vulkan
# needs its X11 driver, so even the GPU tests without a window need the display), removed with
# the prefix's server however the run ends.
WINE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine.XXXXXX")
export VELMORA_WINEPREFIX="$WINE_DIR/prefix"
WINE_DISPLAY=
end_wine() {
  bash "$ROOT/tests/support/wine_prefix.sh" stop "$VELMORA_WINEPREFIX" || true
  [ -z "$WINE_DISPLAY" ] || "$ROOT/tests/support/xenv.sh" stop "$WINE_DISPLAY" || true
  rm -rf "$WINE_DIR"
}
trap end_wine EXIT
WINE_DISPLAY=$("$ROOT/tests/support/xenv.sh" start)
DISPLAY=$WINE_DISPLAY bash "$ROOT/tests/support/wine_prefix.sh" start "$VELMORA_WINEPREFIX"
DISPLAY=$WINE_DISPLAY run_ctest build-win
DISPLAY=$WINE_DISPLAY bash "$ROOT/tests/app/wine_smoke.sh" "$ROOT/build-win/bin" "$ROOT/build"
DISPLAY=$WINE_DISPLAY bash "$ROOT/tests/app/wine_console_close.sh" "$ROOT/build-win/bin"
# Each on a display of its own, over a grey desktop.
for run in wine_pages wine_process_names; do
  bash "$ROOT/tests/app/$run.sh" "$ROOT/build-win/bin" "$ROOT/build" "$ROOT/tests/support/xenv.sh"
done
bash "$ROOT/tests/app/minimized.sh" "$ROOT/build-win/bin/velmora_scripted.exe" "$ROOT/build" \
  "$ROOT/tests/support/xenv.sh"
# On a display and in a prefix of its own, whose display scale it changes.
bash "$ROOT/tests/app/wine_scale.sh" "$ROOT/build-win/bin" "$ROOT/build" "$ROOT/tests/support/xenv.sh"
echo "== Windows package, unzipped and run under Wine"
bash "$ROOT/scripts/package-windows.sh"
DISPLAY=$WINE_DISPLAY bash "$ROOT/tests/app/wine_package_smoke.sh" \
  "$ROOT/dist/velmora-windows-x64.zip" "$ROOT/build-win/bin" "$ROOT/build"
end_wine
trap - EXIT
echo "== Windows part: $((SECONDS - WIN_STARTED)) s"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
build build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan -LE no_sanitizer

echo "== tests under ThreadSanitizer"
build build-tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$ROOT/tests/support/tsan_tbb.supp \
  run_ctest build-tsan -LE no_sanitizer
