#!/usr/bin/env bash
# Starts and stops the private display many times, several at once, and checks every start: it
# succeeds, the server answers with a window manager and the compositor on it, and `stop` leaves
# neither the state folder nor the server behind. A failed start's message is shown.
#   xenv_stress.sh [COUNT] [PARALLEL]       (default 100 starts, 16 at a time)
# Ends with "xenv stress: N starts, F failures" (and how many attempts were begun again);
# exits 1 on any failure.
set -euo pipefail
XENV="$(cd "$(dirname "$0")" && pwd)/xenv.sh"
COUNT=${1:-100}
PARALLEL=${2:-16}

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-xenv-stress.XXXXXX")
trap 'rm -rf "$work"' EXIT

problem() { # problem N MESSAGE: records why start N failed
  echo "$2" >>"$work/$1.failed"
}

one() { # one N: a start, its checks and its stop
  local n=$1 display
  if ! display=$("$XENV" start 2>"$work/$n.err"); then
    problem "$n" "start failed: $(cat "$work/$n.err")"
    return
  fi
  local dir=${TMPDIR:-/tmp}/velmora-xenv.${display#:}
  local server
  server=$(head -n1 "$dir/pids" | cut -d' ' -f1)
  xdpyinfo -display "$display" >/dev/null 2>&1 || problem "$n" "$display does not answer"
  xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK | grep -q "window id" ||
    problem "$n" "$display has no window manager"
  DISPLAY=$display xdotool search --name '^xcompmgr$' >/dev/null ||
    problem "$n" "$display has no compositor"
  "$XENV" stop "$display" || problem "$n" "stop $display failed"
  [ ! -e "$dir" ] || problem "$n" "stop $display left $dir"
  if kill -0 "$server" 2>/dev/null && grep -q '^Xvfb' "/proc/$server/cmdline" 2>/dev/null; then
    problem "$n" "stop $display left its server (PID $server) running"
  fi
}

for ((n = 1; n <= COUNT; n++)); do
  while (($(jobs -rp | wc -l) >= PARALLEL)); do wait -n || true; done
  one "$n" &
done
wait

failures=0
for f in "$work"/*.failed; do
  [ -e "$f" ] || continue
  failures=$((failures + 1))
  name=${f##*/}
  echo "== start ${name%.failed}" >&2
  cat "$f" >&2
done
retried=$(cat "$work"/*.err 2>/dev/null | grep -c "starting again" || true)
echo "xenv stress: $COUNT starts, $failures failures ($retried attempts begun again)"
((failures == 0))
