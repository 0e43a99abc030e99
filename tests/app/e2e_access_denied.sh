#!/usr/bin/env bash
# A trace-state folder the program cannot use: the window opens, then one "Error: " line on the
# error stream that names the folder and the reason, no other failure line, and exit status 1.
# The cases: a folder of another user, a runtime folder that does not exist, and without
# XDG_RUNTIME_DIR a folder in /tmp that another user made first or that is open to others (in a
# mount namespace of the run's own with a fresh /tmp, so the machine's /tmp is not touched; the
# build, the libraries and the working folders stay reachable where they lie under /tmp).
#   e2e_access_denied.sh VELMORA SEND_CLOSE XENV
set -euo pipefail
VELMORA=$1 SEND_CLOSE=$2 XENV=$3
source "$(dirname "$0")/e2e_lib.sh"
e2e_setup

uid=$(id -u)
ROOT=$(cd "$(dirname "$0")/../.." && pwd)

# $WORK/fresh_tmp.sh SETUP PROGRAM KEEP...: run in a mount namespace of its own, covers /tmp with
# a fresh one in which the folders KEEP that lie under the machine's /tmp are still there (the
# program's build, its libraries and its working folder: a clone may be under /tmp), then runs
# SETUP (shell commands) and PROGRAM without XDG_RUNTIME_DIR.
cat >"$WORK/fresh_tmp.sh" <<'SCRIPT'
set -euo pipefail
setup=$1 program=$2
shift 2
exec {machine_tmp}</tmp
mount -t tmpfs -o mode=1777 velmora-tmp /tmp
for keep in "$@"; do
  case "$keep" in
    /tmp/*)
      mkdir -p "$keep"
      mount --no-canonicalize --bind "/proc/self/fd/$machine_tmp/${keep#/tmp/}" "$keep"
      ;;
  esac
done
exec {machine_tmp}<&-
eval "$setup"
exec env -u XDG_RUNTIME_DIR "$program"
SCRIPT
# run_case NAME RUNTIME TMP_SETUP EXPECTED: the program started with XDG_RUNTIME_DIR=RUNTIME (none
# when empty), after TMP_SETUP (shell commands) in a fresh /tmp of its own when not empty.
run_case() {
  local name=$1 runtime=$2 tmp_setup=$3 expected=$4 status=0
  mkdir -p "$WORK/$name"
  if [ -n "$tmp_setup" ]; then
    (cd "$WORK/$name" && exec unshare --mount --propagation private bash "$WORK/fresh_tmp.sh" \
      "$tmp_setup" "$VELMORA" "$ROOT" "$(cd "$(dirname "$VELMORA")" && pwd)" "$WORK" \
      >"$WORK/$name.out" 2>"$WORK/$name.err") &
  else
    (cd "$WORK/$name" && XDG_RUNTIME_DIR=$runtime exec "$VELMORA" \
      >"$WORK/$name.out" 2>"$WORK/$name.err") &
  fi
  PID=$!
  PIDS="${PIDS:-} $PID"
  wait_exit "$PID" 20 || status=$?
  [ "$status" = 1 ] || fail "$name: exit status $status"
  [ "$(tail -n1 "$WORK/$name.err")" = "$expected" ] ||
    fail "$name: the error stream ends with: $(tail -n1 "$WORK/$name.err")"
  ! grep -q "panic" "$WORK/$name.err" || fail "$name: a panic line"
  [ ! -e "$WORK/$name/syslog.txt" ] || fail "$name: syslog.txt written on the error exit"
  echo "$name: $expected"
}

mkdir -m 700 "$XDG_RUNTIME_DIR/velmora-trace"
chown 65534:65534 "$XDG_RUNTIME_DIR/velmora-trace"
run_case denied "$XDG_RUNTIME_DIR" "" \
  "Error: trace-state folder $XDG_RUNTIME_DIR/velmora-trace belongs to uid 65534, not to this user (uid $uid) (XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR)"
run_case missing "$WORK/no-such-folder" "" \
  "Error: trace-state folder $WORK/no-such-folder/velmora-trace cannot be made: No such file or directory (XDG_RUNTIME_DIR=$WORK/no-such-folder)"
run_case tmp_foreign "" "mkdir -m 700 /tmp/velmora-trace-$uid && chown 65534 /tmp/velmora-trace-$uid" \
  "Error: trace-state folder /tmp/velmora-trace-$uid belongs to uid 65534, not to this user (uid $uid)"
run_case tmp_open "" "mkdir /tmp/velmora-trace-$uid && chmod 755 /tmp/velmora-trace-$uid" \
  "Error: trace-state folder /tmp/velmora-trace-$uid has mode 0755, not 0700: other users can reach it"
echo "e2e access denied: ok"
