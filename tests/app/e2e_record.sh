#!/usr/bin/env bash
# A user's whole job, with real clicks: a program presents at 144 frames a second; on the Config
# page the user picks it from the program list, goes back to Main, sees its frame rate, records
# for five seconds and finds the result file; the SysLog page shows the recording's lines.
#   e2e_record.sh VELMORA SEND_CLOSE XENV EMITTER READ_VALUES SHOWS_TEXT [SHOTS]
# With SHOTS (a folder) the screenshots are kept there.
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3 EMITTER=$4 READ_VALUES=$5 SHOWS_TEXT=$6 SHOTS=${7:-}
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/window_lib.sh"
CLICK_SETTLE=0.4 # the 3 s for the rate below count from that long after the click on Main
e2e_setup

"$EMITTER" --provider dxgkrnl --fps 144 --seconds 60 >"$WORK/emitter.out" 2>&1 &
PIDS="${PIDS:-} $!"
start_program app
wait_until 30 window_of "$PID" || fail "no window within 30 s"
window=$(window_of "$PID")
geometry "$window" || fail "xwininfo gave no geometry for $window"
[ "${width}x$height" = 240x120 ] || fail "the window is not 240 x 120"
wait_until 30 grep -q '^"CurrentSession"$' "$WORK/app.out" || fail "the session did not start"

# The emitter presents from the start: by now the capture has named it.
sleep 1
shot main_idle || fail "no screenshot main_idle"
[ "$(shown_values main_idle)" = "0.00 0.00" ] || fail "Main shows $(shown_values main_idle) at start"

click 225 113  # "Config", bottom right
click 100 34   # the program list, second row
shot config_open || fail "no screenshot config_open"
click 100 54   # its first option: the emitter, the only program that presents
click 10 113   # "Main", bottom left
back_at=$(date +%s%N)

# Within 3 s the value is the emitter's rate: screenshots taken over those 3 s, read afterwards.
shots=()
while (($(date +%s%N) - back_at < 3000000000)); do
  # SHOTS keeps only the one that shows the rate (below).
  SHOTS= shot "main_measuring_${#shots[@]}" || fail "no screenshot main_measuring_${#shots[@]}"
  shots+=("main_measuring_${#shots[@]}")
  sleep 0.1
done
fps=""
for name in "${shots[@]}"; do
  read -r value _ <<<"$(shown_values "$name")"
  if [[ $value =~ ^[0-9]+\.[0-9][0-9]$ ]] && awk -v v="$value" 'BEGIN { exit !(v > 141 && v < 147) }'; then
    fps=$value
    break
  fi
done
[ -n "$fps" ] || fail "Main did not show about 144 within 3 s (last: $(shown_values "${shots[-1]}"))"
echo "Main shows $fps in $name, of ${#shots[@]} screenshots over 3 s"
[ -z "$SHOTS" ] || cp "$WORK/$name.png" "$SHOTS/main_measuring.png"

recording_from=$(date +%s%N)
click 15 7  # the record button, top left
sleep 2
shot main_recording || fail "no screenshot main_recording"
sleep "$(awk -v ns=$(($(date +%s%N) - recording_from)) 'BEGIN { print 5 - ns / 1e9 }')"
click 15 7
# The console shows the file's path in quotes.
quoted='^"(.*/)?logs/log[0-9]+\.csv"$'
wait_until 15 grep -Eq "$quoted" "$WORK/app.out" || fail "no result file path on the console"
file=$(grep -Em1 "$quoted" "$WORK/app.out" | tr -d '"')
[ "$(ls "$WORK/app/logs")" = "$(basename "$file")" ] || fail "logs/ holds $(ls "$WORK/app/logs")"
[[ $file = /* ]] || file="$WORK/app/$file"
[ -f "$file" ] || fail "no result file at $file"
# The mark of UTF-8, then values with two decimals, each followed by a comma, on one line.
[ "$(head -c3 "$file" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "the file lacks the mark"
values=$(tail -c +4 "$file")
[[ $values =~ ^([0-9]+\.[0-9][0-9],)+$ ]] || fail "the file holds $values"
count=$(tr -cd , <<<"$values" | wc -c)
((count >= 4 && count <= 6)) || fail "$count values in five seconds: $values"
# Near 144: every value within 10 % (a loaded machine delays a present now and then), their
# median within 1 %.
tr , '\n' <<<"$values" | sort -n | awk 'NF { v[++n] = $1; if ($1 < 129.6 || $1 > 158.4) bad = 1 }
  END { m = v[int((n + 1) / 2)]; exit bad || m < 142.56 || m > 145.44 }' ||
  fail "values far from 144: $values"

click 15 113  # "SysLog", bottom left
# Scrolled to the end.
for _ in $(seq 60); do within 10 xdotool click 5 || fail "no scrolling"; done
sleep 0.5
shot syslog_end || fail "no screenshot syslog_end"

within 10 "$SEND_CLOSE" "$window" || fail "no close request could be sent"
status=0
wait_exit "$PID" 5 || status=$?
[ "$status" = 0 ] || fail "exit status $status"
log="$WORK/app/syslog.txt"
[ -f "$log" ] || fail "no syslog.txt"
grep -q '^present_emitterを測定します$' "$log" || fail "the program was not chosen"
grep -q '^ファイルへの書き出しを完了しました。$' "$log" || fail "no file-written line"
avg=$(grep -m1 '^Avg: ' "$log" | sed -E 's/^Avg: ([0-9.]+), Min: [0-9.]+, Max: [0-9.]+$/\1/')
awk -v v="$avg" 'BEGIN { exit !(v > 141 && v < 147) }' || fail "the summary says Avg: $avg"
grep -q '^P5: [0-9.]*, P50: [0-9.]*, P95: [0-9.]*$' "$log" || fail "no percentile line"

# The SysLog page showed the file-written line and the summary, as the log holds them: each
# line, drawn by the program's own toolkit and font over the same place without the window,
# is looked for in the screenshot.
sleep 0.5  # the compositor repaints where the window was
shot backdrop || fail "no screenshot backdrop"
convert "$WORK/syslog_end.png" -depth 8 "$WORK/syslog_end.ppm"
convert "$WORK/backdrop.png" -depth 8 "$WORK/backdrop.ppm"
written=ファイルへの書き出しを完了しました。
summary=$(grep -m1 '^Avg: ' "$log")
percentiles=$(grep -m1 '^P5: ' "$log")
within 60 "$SHOWS_TEXT" "$WORK/syslog_end.ppm" "$WORK/backdrop.ppm" 10 "$written" "$summary" \
  "$percentiles" >"$WORK/shown.out" || fail "the SysLog page does not show: $(cat "$WORK/shown.out")"
# A line it does not show, its last digit changed, is not found there.
last=${summary: -1}
other="${summary%?}$(((last + 5) % 10))"
if within 60 "$SHOWS_TEXT" "$WORK/syslog_end.ppm" "$WORK/backdrop.ppm" 10 "$other" >"$WORK/other.out"; then
  fail "the SysLog page seems to show a line it does not: $(cat "$WORK/other.out")"
fi
echo "e2e record: ok ($count values, Avg: $avg; the SysLog page shows the summary)"
