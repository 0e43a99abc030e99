#!/usr/bin/env bash
# The running program idle on its Main page under Xvfb (compositor, software Vulkan): CPU use
# over 30 s as a share of one core, peak resident memory, and the time from start to the first
# presented frame (polled from the window's contents, so within one poll of about 20-60 ms).
#   bench/idle.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
SECONDS_IDLE=${2:-30}
VELMORA=$BUILD/src/velmora
SEND_CLOSE=$BUILD/tests/app/send_close_request
source "$ROOT/scripts/env.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-idle.XXXXXX")
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
display=
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  if [ -n "$display" ]; then "$ROOT/tests/support/xenv.sh" stop "$display"; fi
  rm -rf "$work"
}
trap cleanup EXIT
display=$("$ROOT/tests/support/xenv.sh" start)
export DISPLAY=$display

now_ms() { echo $(($(date +%s%N) / 1000000)); }

cd "$work"
start=$(now_ms)
"$VELMORA" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!

window=
first_frame=
for ((i = 0; i < 1000; i++)); do
  if [ -z "$window" ]; then
    window=$(xdotool search --pid "$pid" --name '^Velmora$' 2>/dev/null | head -n1 || true)
  fi
  # Before its first frame the window holds only zeros; the frame outline is grey.
  if [ -n "$window" ] &&
    [ "$(import -window "$window" -colorspace gray -format '%[max]' info: 2>/dev/null || echo 0)" != 0 ]; then
    first_frame=$(($(now_ms) - start))
    break
  fi
  sleep 0.01
done
[ -n "$first_frame" ] || { echo "idle: no frame appeared" >&2; cat "$work/err.txt" >&2; exit 1; }

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep "$SECONDS_IDLE"
t1=$(ticks)
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")

if [ -x "$SEND_CLOSE" ]; then "$SEND_CLOSE" "$window"; else kill "$pid"; fi
for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
pid=

awk -v d="$((t1 - t0))" -v hz="$hz" -v s="$SECONDS_IDLE" \
  'BEGIN { printf "cpu_percent_of_core: %.1f\n", d / hz / s * 100 }'
awk -v kb="$peak_kb" 'BEGIN { printf "peak_rss_mb: %.1f\n", kb / 1024 }'
echo "first_frame_ms: $first_frame"
