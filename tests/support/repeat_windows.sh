#!/usr/bin/env bash
# Runs the Windows part of the test run (scripts/test_windows.sh: the Windows tests, smoke runs,
# page clicks and package smoke under Wine) COUNT times on the builds that are there, each run
# under one time limit, and prints each run's time and result. A failed run's output is kept in
# a folder that the summary names; when every run passes, nothing is kept.
#   repeat_windows.sh [COUNT]       (default 10)
# Exits 1 when any run failed.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tests/support/limit.sh"
COUNT=${1:-10}
LOGS=$(mktemp -d "${TMPDIR:-/tmp}/velmora-repeat-windows.XXXXXX")

failures=0
for ((n = 1; n <= COUNT; n++)); do
  started=$SECONDS status=0
  limit 3600 "the Windows part, run $n of $COUNT" bash "$ROOT/scripts/test_windows.sh" \
    >"$LOGS/run$n.log" 2>&1 || status=$?
  if ((status == 0)); then
    echo "run $n: $((SECONDS - started)) s, passed"
    rm -f "$LOGS/run$n.log"
  else
    failures=$((failures + 1))
    echo "run $n: $((SECONDS - started)) s, FAILED (status $status): $(grep -m1 -E '^(FAIL|limit:)' "$LOGS/run$n.log" || tail -n1 "$LOGS/run$n.log")"
  fi
done
echo "repeat: $COUNT runs, $failures failed"
if ((failures == 0)); then
  rm -rf "$LOGS"
else
  echo "repeat: the failed runs' output is in $LOGS"
  exit 1
fi
