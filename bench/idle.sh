#!/usr/bin/env bash
# The running program idle on its Main page under Xvfb (compositor, software Vulkan), beside its
# floor: bench/bare_present, a window of the same size that only clears and presents 60 times a
# second on the same GPU layer, back end (Vulkan, the program's default), sample count (4, the
# default) and driver settings (the same environment, and the same choice of software rasteriser
# threads). Both run at once and are measured over the same interval, so the load other work puts
# on the machine weighs on both alike. The program draws a frame only when something on it changed
# and presents the unchanged one again otherwise, so on an idle page it can cost less than a loop
# that clears every frame: a ratio below 1 is no fault.
#
# Prints the load average, each process's software rasteriser threads, and as its last lines:
#   cpu_percent_of_core        the program's CPU time over the interval, as a share of one core
#   floor_cpu_percent_of_core  the same for the bare loop
#   idle_cpu_ratio             the first over the second
#   peak_rss_mb                the program's peak resident memory
#   rss_over_floor_mb          that minus the bare loop's peak resident memory
#   first_frame_ms             start to the first presented frame (polled from the window's
#                              contents, so within one poll of about 20-60 ms)
#
#   bench/idle.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
SECONDS_IDLE=${2:-30}
VELMORA=$BUILD/src/velmora
BARE=$BUILD/bench/bare_present
SEND_CLOSE=$BUILD/tests/app/send_close_request
source "$ROOT/scripts/env.sh"
# within, and the window's place (geometry).
source "$ROOT/tests/support/limit.sh"
source "$ROOT/tests/app/window_lib.sh"
for tool in "$VELMORA" "$BARE" "$SEND_CLOSE"; do
  [ -x "$tool" ] || { echo "idle: $tool is not built" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-idle.XXXXXX")
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
display=
pid=
bare=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  [ -n "$bare" ] && kill "$bare" 2>/dev/null || true
  if [ -n "$display" ]; then "$ROOT/tests/support/xenv.sh" stop "$display"; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Over a plain grey desktop, so that the window's place shows one colour until its first frame.
display=$(XENV_DESKTOP=grey timeout 400 "$ROOT/tests/support/xenv.sh" start)
export DISPLAY=$display

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# shows_frame WINDOW: whether the window's place on the screen shows more than the desktop's one
# grey (before its first frame the window holds only zeros, which are clear).
shows_frame() {
  geometry "$1" 2>/dev/null || return 1
  timeout 40 "$ROOT/tests/support/xenv.sh" shot "$display" "$work/frame.png" \
    "${width}x${height}+${left}+${top}" &&
    (($(convert "$work/frame.png" -format %k info:) > 1))
}

# wait_for_frame PID: prints the program's window id once the window shows something. Gives up
# after 60 s.
wait_for_frame() {
  local window= deadline=$(($(now_ms) + 60000))
  while (($(now_ms) < deadline)) && kill -0 "$1" 2>/dev/null; do
    if [ -z "$window" ]; then
      window=$(timeout 10 xdotool search --pid "$1" --name '^Velmora$' 2>/dev/null | head -n1 || true)
    fi
    if [ -n "$window" ] && shows_frame "$window"; then
      echo "$window"
      return 0
    fi
    sleep 0.01
  done
  return 1
}

# wait_for_bare PID: prints the bare loop's window id once it says it presents.
wait_for_bare() {
  local deadline=$(($(now_ms) + 60000))
  while (($(now_ms) < deadline)) && kill -0 "$1" 2>/dev/null; do
    if grep -q '^presenting$' "$work/bare_out.txt"; then
      timeout 10 xdotool search --pid "$1" --name '^bare present$' | head -n1
      return 0
    fi
    sleep 0.05
  done
  return 1
}

close_window() {  # close_window PID WINDOW
  timeout 10 "$SEND_CLOSE" "$2" || kill "$1"
  for ((i = 0; i < 100; i++)); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  kill "$1" 2>/dev/null || true
}

cd "$work"
start=$(now_ms)
"$VELMORA" >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
window=$(wait_for_frame "$pid") ||
  { echo "idle: no frame appeared" >&2; cat "$work/err.txt" >&2; exit 1; }
first_frame=$(($(now_ms) - start))

"$BARE" vulkan 4 >"$work/bare_out.txt" 2>"$work/bare_err.txt" &
bare=$!
bare_window=$(wait_for_bare "$bare") ||
  { echo "idle: the bare loop showed no frame" >&2; cat "$work/bare_err.txt" >&2; exit 1; }
sleep 1  # past the start-up of both

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
rasterizer_threads() { cat /proc/"$1"/task/*/comm 2>/dev/null | grep -c '^llvmpipe-' || true; }
hz=$(getconf CLK_TCK)
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "software rasteriser threads: program $(rasterizer_threads "$pid"), floor $(rasterizer_threads "$bare")"
t0=$(ticks "$pid")
b0=$(ticks "$bare")
sleep "$SECONDS_IDLE"
t1=$(ticks "$pid")
b1=$(ticks "$bare")
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
floor_peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$bare/status")

close_window "$bare" "$bare_window"
bare=
close_window "$pid" "$window"
pid=

awk -v d="$((t1 - t0))" -v f="$((b1 - b0))" -v hz="$hz" -v s="$SECONDS_IDLE" \
  -v kb="$peak_kb" -v floor_kb="$floor_peak_kb" -v first="$first_frame" 'BEGIN {
    cpu = d / hz / s * 100
    floor = f / hz / s * 100
    printf "cpu_percent_of_core %.1f\n", cpu
    printf "floor_cpu_percent_of_core %.1f\n", floor
    if (floor > 0) printf "idle_cpu_ratio %.2f\n", cpu / floor
    else print "idle_cpu_ratio inf"
    printf "peak_rss_mb %.1f\n", kb / 1024
    printf "rss_over_floor_mb %.1f\n", (kb - floor_kb) / 1024
    printf "first_frame_ms %d\n", first
  }'
