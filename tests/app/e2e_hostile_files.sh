#!/usr/bin/env bash
# The program's own files where something else stands in their place: "config.toml" as a FIFO,
# as a link to a device that never ends, as one key nested deeper than the parser can take and as
# a file far larger than a settings file (the start completes with the defaults and one
# system-log line naming what it is), "syslog.txt" as a FIFO and on a full small disk (the close
# completes with exit status 0, one line on the error stream, the earlier file kept). The small
# disk is a 64 KiB tmpfs in a mount namespace of this script's own (so root is needed), which
# goes with the script however it ends.
#   e2e_hostile_files.sh VELMORA SEND_CLOSE XENV
set -euo pipefail
if [ -z "${VELMORA_E2E_OWN_MOUNTS:-}" ]; then
  unshare --mount --propagation private true ||
    { echo "FAIL: no mount namespace of its own for the small disk (needs root)" >&2; exit 1; }
  VELMORA_E2E_OWN_MOUNTS=1 exec unshare --mount --propagation private bash "$0" "$@"
fi
VELMORA=$1 SEND_CLOSE=$2 XENV=$3
source "$(dirname "$0")/e2e_lib.sh"

e2e_setup
trap 'umount "$WORK/full" 2>/dev/null || true; e2e_teardown' EXIT

first_log_line_is() { # NAME LINE
  [ "$(head -n1 "$WORK/$1/syslog.txt")" = "$2" ] ||
    fail "$1: the system log does not start with \"$2\""
}

mkdir "$WORK/config-fifo"
mkfifo "$WORK/config-fifo/config.toml"
start_and_close config-fifo
first_log_line_is config-fifo "Is a FIFO, not a regular file"
[ -p "$WORK/config-fifo/config.toml" ] || fail "config-fifo: config.toml is no longer a FIFO"
echo "config.toml as a FIFO: ok"

mkdir "$WORK/config-device"
ln -s /dev/zero "$WORK/config-device/config.toml"
start_and_close config-device
first_log_line_is config-device "Is a character device, not a regular file"
echo "config.toml as a link to /dev/zero: ok"

# One key of 40,000 dotted parts (80 KB): the parser would take a level of its stack per part.
mkdir "$WORK/config-deep"
{ printf 'a.%.0s' $(seq 39999); printf 'a = 1\n'; } >"$WORK/config-deep/config.toml"
start_and_close config-deep
first_log_line_is config-deep "TOML nested 40000 levels deep at line 1, deeper than the limit of 256"
echo "config.toml with a key of 40,000 parts: ok"

# A sparse file of 300 MB: a regular file, refused by its size before a byte of it is read.
mkdir "$WORK/config-large"
truncate -s 300M "$WORK/config-large/config.toml"
start_and_close config-large
first_log_line_is config-large "Is 314572800 bytes, larger than 1 MiB"
echo "config.toml of 300 MB: ok"

mkdir "$WORK/syslog-fifo"
mkfifo "$WORK/syslog-fifo/syslog.txt"
start_and_close syslog-fifo
grep -qxF "cannot write syslog.txt: Is a FIFO, not a regular file" "$WORK/syslog-fifo.err" ||
  fail "syslog-fifo: no line on the error stream"
[ -p "$WORK/syslog-fifo/syslog.txt" ] || fail "syslog-fifo: syslog.txt is no longer a FIFO"
echo "syslog.txt as a FIFO: ok"

mkdir "$WORK/full"
mount -t tmpfs -o size=64k tmpfs "$WORK/full" || fail "no small disk could be mounted"
seq -f 'an earlier line %g' 1 400 | head -c 5000 >"$WORK/full/syslog.txt"
cp "$WORK/full/syslog.txt" "$WORK/earlier.txt"
dd if=/dev/zero of="$WORK/full/filler" bs=4096 2>/dev/null || true
if printf x 2>/dev/null >"$WORK/full/probe"; then fail "the small disk did not fill"; fi
rm -f "$WORK/full/probe"
start_and_close full
grep -qxF "cannot write syslog.txt: No space left on device" "$WORK/full.err" ||
  fail "full: no line on the error stream"
cmp -s "$WORK/full/syslog.txt" "$WORK/earlier.txt" || fail "full: the earlier syslog.txt changed"
[ "$(ls -A "$WORK/full" | tr '\n' ' ')" = "filler syslog.txt " ] ||
  fail "full: other files left: $(ls -A "$WORK/full" | tr '\n' ' ')"
echo "syslog.txt on a full disk: ok"
echo "e2e hostile files: ok"
