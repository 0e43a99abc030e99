#!/usr/bin/env bash
# The Windows part of scripts/test.sh, on builds that are there already (build-win, and build
# for the Linux helpers): the Windows tests under Wine, the smoke runs and page clicks, then the
# package, unzipped and run. Each step runs under a time limit and a name (tests/support/limit.sh).
# One virtual display and one private 64-bit prefix serve the tests (Wine's Vulkan needs its X11
# driver, so even the GPU tests without a window need the display); both are removed, with the
# prefix's server, however the run ends.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/tests/support/limit.sh"
source "$ROOT/scripts/env.sh"
JOBS=${VELMORA_JOBS:-$(nproc)}
XENV="$ROOT/tests/support/xenv.sh"

WINE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/velmora-wine.XXXXXX")
export VELMORA_WINEPREFIX="$WINE_DIR/prefix"
WINE_DISPLAY=
end_wine() {
  end_keeper
  limit 120 "stopping the Wine prefix's server" \
    bash "$ROOT/tests/support/wine_prefix.sh" stop "$VELMORA_WINEPREFIX" || true
  [ -z "$WINE_DISPLAY" ] || limit 60 "stopping the display $WINE_DISPLAY" "$XENV" stop "$WINE_DISPLAY" ||
    true
  rm -rf "$WINE_DIR"
}
trap end_wine EXIT

KEEPER_PID=
end_keeper() { # ends the desktop keeper, if it is still the process we started
  if [ -n "$KEEPER_PID" ] && grep -qa desktop_keeper "/proc/$KEEPER_PID/cmdline" 2>/dev/null; then
    kill "$KEEPER_PID" 2>/dev/null || true
    wait "$KEEPER_PID" 2>/dev/null || true
  fi
  KEEPER_PID=
}

step_started=$SECONDS
took() { echo "== $1: $((SECONDS - step_started)) s"; step_started=$SECONDS; }

limit 300 "the check for thread primitives that hang on Windows (build-win's objects)" \
  bash "$ROOT/tests/support/check_thread_primitives.sh" objects "$ROOT/build-win"

echo "== Windows tests under Wine"
WINE_DISPLAY=$(limit 400 "a virtual display for the Windows tests" "$XENV" start)
DISPLAY=$WINE_DISPLAY limit 400 "making the Wine prefix (wineboot, its server and desktop)" \
  bash "$ROOT/tests/support/wine_prefix.sh" start "$VELMORA_WINEPREFIX"
# The prefix's desktop is held up while ctest runs by a program of ours whose streams go nowhere:
# the desktop's process inherits the streams of the program that starts it, and one started by a
# test would keep that test's output open, and ctest waiting, long after the test has ended.
DISPLAY=$WINE_DISPLAY setsid bash "$ROOT/tests/support/wine_run.sh" \
  "$ROOT/build-win/bin/desktop_keeper.exe" "Z:$WINE_DIR/desktop-ready" </dev/null >/dev/null 2>&1 &
KEEPER_PID=$!
waited=0
while [ ! -e "$WINE_DIR/desktop-ready" ] && ((waited++ < 120)); do
  kill -0 "$KEEPER_PID" 2>/dev/null || break
  sleep 1
done
[ -e "$WINE_DIR/desktop-ready" ] ||
  { echo "FAIL: the Wine prefix's desktop did not come up within 120 s (desktop_keeper.exe)" >&2; exit 1; }
(cd "$ROOT/build-win" && DISPLAY=$WINE_DISPLAY limit 2400 "the Windows tests under Wine (ctest)" \
  ctest --output-on-failure -j"$JOBS")
end_keeper
took "Windows tests"

echo "== Windows smoke runs under Wine"
# Each on a display of its own, over a grey desktop.
limit 600 "Wine smoke runs (tests/app/wine_smoke.sh): windows, first frames, shown values, exits" \
  bash "$ROOT/tests/app/wine_smoke.sh" "$ROOT/build-win/bin" "$ROOT/build"
limit 400 "Wine page clicks (tests/app/wine_pages.sh): the window, its pages and its close" \
  bash "$ROOT/tests/app/wine_pages.sh" "$ROOT/build-win/bin" "$ROOT/build" "$XENV"
limit 400 "Wine process names (tests/app/wine_process_names.sh): real children named, chosen, pruned" \
  bash "$ROOT/tests/app/wine_process_names.sh" "$ROOT/build-win/bin" "$ROOT/build" "$XENV"
limit 400 "Wine names in kanji and Cyrillic (tests/app/wine_names.sh): listed and logged whole" \
  bash "$ROOT/tests/app/wine_names.sh" "$ROOT/build-win/bin" "$ROOT/build" "$XENV"
limit 300 "Wine minimised window (tests/app/minimized.sh): nothing drawn, then Main again" \
  bash "$ROOT/tests/app/minimized.sh" "$ROOT/build-win/bin/velmora_scripted.exe" "$ROOT/build" "$XENV"
took "smoke runs, page clicks, process names, minimised"

# On the shared display: the program in a console of its own.
DISPLAY=$WINE_DISPLAY limit 400 \
  "Wine console runs (tests/app/wine_console_close.sh): Ctrl+C and the session's end during a recording, a failed start's console" \
  bash "$ROOT/tests/app/wine_console_close.sh" "$ROOT/build-win/bin"
# On a display and in a prefix of its own, whose display scale it changes.
limit 900 "Wine display scales and edges (tests/app/wine_scale.sh): sizes, pages, drags" \
  bash "$ROOT/tests/app/wine_scale.sh" "$ROOT/build-win/bin" "$ROOT/build" "$XENV"
took "console runs, display scales and edges"

echo "== Windows package, unzipped and run under Wine"
limit 1200 "the Windows package (scripts/package-windows.sh)" bash "$ROOT/scripts/package-windows.sh"
limit 600 "the package's smoke runs (tests/app/wine_package_smoke.sh)" \
  bash "$ROOT/tests/app/wine_package_smoke.sh" \
  "$ROOT/dist/velmora-windows-x64.zip" "$ROOT/build-win/bin" "$ROOT/build"
took "package and its smoke runs"
