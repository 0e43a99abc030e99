#!/usr/bin/env bash
# The Windows program under Wine, on the current display, each run in a scratch folder:
#  1. velmora.exe: its window appears (240 x 120), the console lines come in the start-up order,
#     Wine's event-tracing calls come in the session's order up to the consumer, which Wine
#     refuses, and the program ends there with "Error: ..." on the error stream and status 1;
#  2. velmora_scripted.exe (a trace interface that feeds a 60 fps target), on Vulkan: the Main
#     page shows 60.00 and a drawn graph; a close request ends it with status 0 and "syslog.txt"
#     holds the start-up lines in order;
#  3. the first frame's time after start, under Wine and for the Linux program (run just before),
#     and their ratio.
#   wine_smoke.sh WIN_BIN LINUX_BUILD [SHOTS]
# WIN_BIN: the Windows build's bin/ folder; LINUX_BUILD: the Linux build (its program and the
# close-request and value-reading helpers). Runs on a virtual display of its own over a plain
# grey (128) desktop, in the Wine prefix of tests/support/wine_run.sh. With SHOTS (a folder) the
# Main page's and the graph's screenshots are kept there. Every wait has a deadline and every
# call to the display a time limit of its own.
set -euo pipefail
WIN_BIN=$(cd "$1" && pwd) LINUX_BUILD=$(cd "$2" && pwd) SHOTS=${3:-}
HERE=$(cd "$(dirname "$0")" && pwd)
WINE_RUN="$HERE/../support/wine_run.sh"
XENV="$HERE/../support/xenv.sh"
SEND_CLOSE="$LINUX_BUILD/tests/app/send_close_request"
READ_VALUES="$LINUX_BUILD/tests/app/read_shown_values"

# fail, wait_exit, within and the display (its screenshots read its framebuffer file, so they
# never hold the display while Wine has to answer it); the window's place, its screenshots and
# the values they show.
source "$HERE/e2e_lib.sh"
source "$HERE/window_lib.sh"
export XENV_DESKTOP=grey
e2e_setup

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# start NAME COMMAND...: runs COMMAND in $WORK/NAME; its pid in $PID, output in NAME.out/.err.
start() {
  local name=$1; shift
  mkdir -p "$WORK/$name"
  (cd "$WORK/$name" && exec "$@" >"$WORK/$name.out" 2>"$WORK/$name.err") &
  PID=$!
  PIDS="${PIDS:-} $PID"
}

# The program's window: the one named "Velmora" (one program runs at a time here).
window_id() { within 10 xdotool search --name '^Velmora$' 2>/dev/null | head -n1 || true; }

# matching_in_order FILE PATTERN...: lines matching each extended regular expression, in this
# order. The console's lines end in CR LF on Windows.
matching_in_order() {
  local file=$1; shift
  tr -d '\r' <"$file" |
    awk -v n=$# 'BEGIN { for (i = 1; i < ARGC; i++) want[i] = ARGV[i]; ARGC = 1; k = 1 }
         k <= n && $0 ~ want[k] { k++ }
         END { exit (k <= n) ? 1 : 0 }' "$@" || fail "$file lacks, in order: $*"
}

# shot_of ID NAME: shot NAME of the window ID (the window over the grey desktop), or of the shown
# window when ID is gone: Wine makes a layered window's X window anew once it gets its first
# pixels. SHOTS keeps the ones named below alone.
shot_of() {
  local shown
  if ! geometry "$1" 2>/dev/null; then
    shown=$(program_window) && geometry "$shown" 2>/dev/null || return 1
  fi
  SHOTS= shot "$2"
}

# colours PNG GEOMETRY: how many distinct colours that part of the picture has.
colours() { convert "$1" -crop "$2" +repage -format %k info:; }

# drawn PNG GEOMETRY: how many pixels of that part differ from its most common colour.
drawn() {
  convert "$1" -crop "$2" +repage -format %c histogram:info:- |
    awk -F: '{ n = $1 + 0; sum += n; if (n > max) max = n } END { print sum - max }'
}

# first_frame ID: milliseconds from $STARTED until the window shows more than a plain fill (before
# its first frame it is clear, so only the desktop's one grey shows).
first_frame() {
  local deadline=$(($(now_ms) + 60000))
  while (($(now_ms) < deadline)); do
    if shot_of "$1" frame && (($(colours "$WORK/frame.png" 240x120+0+0) > 4)); then
      echo $(($(now_ms) - STARTED))
      return 0
    fi
    sleep 0.02
  done
  return 1
}

# wait_window WHAT: the id of the program's window once it appears, in $id; fails when the
# program ($PID) ends first or after 60 s.
wait_window() {
  local deadline=$(($(now_ms) + 60000))
  id=
  until id=$(window_id) && [ -n "$id" ]; do
    kill -0 "$PID" 2>/dev/null || fail "$1 ended before its window appeared"
    (($(now_ms) < deadline)) || fail "$1: no window within 60 s"
    sleep 0.02
  done
}

# ---- 1. the real program: it stops at the consumer, which Wine refuses -------------------------
start real env WINEDEBUG=-all,fixme+eventlog,fixme+advapi "$WINE_RUN" "$WIN_BIN/velmora.exe"
seen=
deadline=$(($(now_ms) + 60000))
while kill -0 "$PID" 2>/dev/null && (($(now_ms) < deadline)); do
  id=$(window_id)
  if [ -n "$id" ] && [ -z "$seen" ]; then
    if geometry "$id" 2>/dev/null; then seen=${width}x$height; fi
  fi
  sleep 0.02
done
status=0
wait_exit "$PID" 30 || status=$?
[ -n "$seen" ] || fail "velmora.exe: no window appeared"
[ "$seen" = 240x120 ] || fail "velmora.exe: the window is $seen, not 240x120"
[ "$status" = 1 ] || fail "velmora.exe: exit status $status, not 1"
matching_in_order "$WORK/real.out" '^dawn [0-9.]+(s|ms|µs|ns)$' '^built pipelines: [0-9.]+(s|ms|µs|ns)$' \
  '^"CurrentSession"$'
matching_in_order "$WORK/real.err" 'ControlTraceA .*"CurrentSession"' \
  'StartTraceA .*"CurrentSession"' 'EnableTraceEx2 ' 'OpenTraceA '
[ "$(tr -d '\r' <"$WORK/real.err" | grep -Ev ':(fixme|err):|^wine client error' | tail -n1)" = \
  "Error: ErrorAccessDenied" ] || fail "velmora.exe: the error stream does not end with the consumer's error"
echo "wine smoke: velmora.exe showed its 240x120 window and stopped at the consumer (status 1): ok"

# ---- 2. first frame of the Linux program, to compare the Windows one's with -------------------
mkdir -p "$WORK/linux"
printf 'api = "vulkan"\nprovider = "default"\nencode = "UTF-8"\n\n[fps_threshold]\n\n[graphics]\napi = "vulkan"\nchart = "default"\nmsaa = 4\n' \
  >"$WORK/linux/config.toml"
STARTED=$(now_ms)
start linux "$LINUX_BUILD/src/velmora"
wait_window "the Linux program"
linux_first=$(first_frame "$id") || fail "the Linux program drew no frame within 60 s"
within 10 "$SEND_CLOSE" "$id" || true
wait_exit "$PID" 30 || true

# ---- 3. the scripted trace: 60 fps on the Main page, then a clean close -------------------------
if [ ! -f "$WIN_BIN/velmora_scripted.exe" ]; then
  fail "no $WIN_BIN/velmora_scripted.exe"
fi
mkdir -p "$WORK/scripted"
cp "$WORK/linux/config.toml" "$WORK/scripted/config.toml"
STARTED=$(now_ms)
start scripted "$WINE_RUN" "$WIN_BIN/velmora_scripted.exe"
wait_window velmora_scripted.exe
wine_first=$(first_frame "$id") || fail "velmora_scripted.exe drew no frame within 60 s"
echo "wine smoke: first frame after start: Wine ${wine_first} ms, Linux ${linux_first} ms," \
  "ratio $(awk -v w="$wine_first" -v l="$linux_first" 'BEGIN { printf "%.2f", w / l }')" \
  "(screenshots every ~20 ms plus their own time)"

# The value needs a few seconds of events; screenshots over 20 s, the first that shows 60.00 counts.
value=
deadline=$(($(now_ms) + 20000))
while (($(now_ms) < deadline)); do
  shot_of "$id" main || fail "no screenshot of the Main page"
  read -r value lowest <<<"$(shown_values main)" || true
  [ "$value" = 60.00 ] && break
  sleep 0.2
done
[ -z "$SHOTS" ] || cp "$WORK/main.png" "$SHOTS/wine_main.png"
[ "$value" = 60.00 ] || fail "the Main page shows '$value', not 60.00"
# Inside the graph's outline: the chart drawn (it grows in from the left), not one fill.
deadline=$(($(now_ms) + 15000))
graph_pixels=0
while (($(now_ms) < deadline)); do
  shot_of "$id" graph || fail "no screenshot of the graph"
  graph_pixels=$(drawn "$WORK/graph.png" 212x76+14+20)
  ((graph_pixels > 40)) && break
  sleep 0.2
done
[ -z "$SHOTS" ] || cp "$WORK/graph.png" "$SHOTS/wine_graph.png"
((graph_pixels > 40)) || fail "inside the graph's outline only $graph_pixels pixels are drawn"
within 10 "$SEND_CLOSE" "$(program_window)" || fail "no close request could be sent"
status=0
wait_exit "$PID" 30 || status=$?
[ "$status" = 0 ] || fail "velmora_scripted.exe: exit status $status after the close request"
log="$WORK/scripted/syslog.txt"
[ -f "$log" ] || fail "velmora_scripted.exe wrote no syslog.txt"
matching_in_order "$log" '^window: 初期化しました\([0-9]+ms\)$' '^device: ' \
  '^backend API: Vulkan$' \
  '^pass1: sessionを初期化しました$' '^pass2$' '^pass3: sessionを開始しました$' \
  '^pass4: provider\(default\)を有効にしました$' '^pass5: loggerを初期化しました$' '^pass6$' '^pass7$' \
  '^終了メッセージを送信しました。$'
echo "wine smoke: velmora_scripted.exe showed 60.00 (lowest $lowest) and the graph" \
  "($graph_pixels pixels), closed with 0: ok"

