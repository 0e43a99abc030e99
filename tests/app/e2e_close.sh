#!/usr/bin/env bash
# Starts and closes the program once for each case of a back end's table, each with its chart
# style in "config.toml": exit status 0, the shutdown's console lines in order, the back end named
# in "syslog.txt" and no GPU error. The "default" back end's one case starts without
# "config.toml" and checks the system log's start-up lines and "syslog.txt" ending with the
# shutdown's lines; with the two mesh styles "syslog.txt" ends with the mesh layer's lines. The
# waits are generous: the runs share the machine with the rest of the suite.
#   e2e_close.sh VELMORA SEND_CLOSE XENV default|vulkan|dx11
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 BACKEND=$4
source "$(dirname "$0")/e2e_lib.sh"

CHARTS="empty default cpu_barpoly cpu_barpoly2 cpu_polyline cpu_mesh lazy_cpu_mesh gpu_spline
  gpu_spline_with_barpoly"
# (back end, chart) cases; the back end's word in "syslog.txt" follows each.
cases() {
  echo "default none Vulkan"
  for chart in $CHARTS; do
    echo "vulkan $chart Vulkan"
    echo "dx11 $chart Dx11"
  done
}

# close_run NAME: starts and closes the program in $WORK/NAME (start_and_close); it wrote
# "syslog.txt" and met no GPU error.
close_run() {
  local name=$1
  start_and_close "$name"
  [ -f "$WORK/$name/syslog.txt" ] || fail "$name: no syslog.txt"
  ! grep -q '^GPU error' "$WORK/$name.err" || fail "$name: a GPU error"
}

# The start without "config.toml": the loader's error text comes first, then the window line,
# and the default chart adds no line after the shutdown's.
check_start_and_end_of_log() {
  local log="$WORK/$1/syslog.txt"
  sed -n 2p "$log" | grep -q '^window: 初期化しました([0-9]*ms)$' ||
    fail "the log does not start with the loader's error and the window line"
  in_order "$log" \
    "$(head -n1 "$log")" \
    "$(grep -m1 '^window: ' "$log")" \
    "$(grep -m1 '^device: ' "$log")" \
    "$(grep -m1 '^backend API: ' "$log")" \
    "pass1: sessionを初期化しました" "pass2" "pass3: sessionを開始しました" \
    "pass4: provider(default)を有効にしました" \
    "pass5: loggerを初期化しました" "pass6" "pass7"
  # The capture's own closing lines may come in between.
  shutdown_ends_log "$log" "$1"
}

# The mesh styles' layer reports its threads' ends when the shutdown drops it, before
# "syslog.txt" is written: the file ends with those lines.
check_mesh_drop_in_log() {
  local log="$WORK/$1/syslog.txt"
  [ "$(tail -n5 "$log")" = "$(printf '%s\n' \
    "proctraceスレッドを正常に終了しました。" \
    "catmull スレッドを正常に終了しました。" \
    "integrate スレッドを正常に終了しました。" \
    "create_mesh スレッドを正常に終了しました。" \
    "終了処理を完了しました。")" ] ||
    fail "$1: syslog.txt does not end with the mesh layer's lines: $(tail -n5 "$log" | tr '\n' '|')"
}

e2e_setup
ran=0
while read -r api chart word; do
  [ "$api" = "$BACKEND" ] || continue
  name="$api-$chart"
  mkdir -p "$WORK/$name"
  if [ "$chart" != none ]; then
    printf '[graphics]\napi = "%s"\nchart = "%s"\n' "$api" "$chart" >"$WORK/$name/config.toml"
  fi
  close_run "$name"
  grep -qx "backend API: $word" "$WORK/$name/syslog.txt" || fail "$name: not on $word"
  [ "$chart" != none ] || check_start_and_end_of_log "$name"
  case $chart in
    cpu_mesh | lazy_cpu_mesh) check_mesh_drop_in_log "$name" ;;
  esac
  echo "$name: ok"
  ran=$((ran + 1))
done < <(cases)
[ "$ran" -gt 0 ] || fail "no case for back end $BACKEND"
echo "e2e close ($BACKEND): ok"
