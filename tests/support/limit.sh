#!/usr/bin/env bash
# One step of a test run under a time limit and a name, so that a step that hangs fails, says
# which step it was and what it was still waiting in, and leaves none of its processes behind.
#
#   limit.sh SECONDS NAME COMMAND [ARGUMENTS...]
#
# NAME says what the step does and what it waits for ("Wine smoke runs: windows, screenshots
# and exits of the Windows program"). The command runs in a process group of its own (with stdin
# from /dev/null in place of a terminal, which a background group may not read). When it has
# not ended within SECONDS, every process of that group and every process descended from one
# (children that made a group of their own, as timeout(1) does) is listed with its state and
# the kernel call it waits in, then gets SIGTERM, so that the step's
# own clean-up runs; whatever of them is left LIMIT_GRACE seconds later (default 30) gets
# SIGKILL. A process is signalled by its PID only after checking that it is still the one that
# was found (same start time), since a PID can be reused once its process is gone. SIGINT,
# SIGTERM or SIGHUP to limit.sh end the step the same way.
#
# Exit status: the command's, or 124 when the limit ended it (as timeout(1)).
#
# Sourced, it defines two functions:
#   limit SECONDS NAME COMMAND...   runs this script (so COMMAND is a program or a script, not
#                                   a shell function): a named step of a run
#   within SECONDS COMMAND...       one command inside a step (an X client call, a screenshot, a
#                                   click) with a time limit of its own, through timeout(1); one
#                                   that does not end in time is ended, named on stderr, and
#                                   answers 124 (its message goes to the stderr of the time of
#                                   sourcing, so `within 5 xdotool ... 2>/dev/null` keeps it)
if [ "${BASH_SOURCE[0]}" != "$0" ]; then
  VELMORA_LIMIT_SH=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/limit.sh
  exec {VELMORA_LIMIT_ERR}>&2
  limit() { bash "$VELMORA_LIMIT_SH" "$@"; }
  within() {
    local seconds=$1 status=0
    shift
    timeout -k 5 "$seconds" "$@" || status=$?
    if ((status == 124 || status == 137)); then
      echo "limit: \"$*\" did not end within $seconds s" >&"$VELMORA_LIMIT_ERR"
      status=124
    fi
    return "$status"
  }
  return 0
fi

set -uo pipefail
if (($# < 3)) || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: limit.sh SECONDS NAME COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
seconds=$1 name=$2
shift 2
grace=${LIMIT_GRACE:-30}

# stat PID: the fields of /proc/PID/stat after the command name (which may hold spaces):
# state, ppid, pgrp, session, ..., start time at index 19.
stat() {
  local line
  line=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  echo "${line##*) }"
}

# The step's processes as "PID STARTTIME" lines: the group's, and every descendant of one.
step_processes() {
  local pid fields
  ps -e -o pid=,ppid=,pgid=,stat= | awk -v group="$group" '
    $4 !~ /^Z/ { parent[$1] = $2; if ($3 == group) member[$1] = 1 }
    END {
      for (p in parent) {
        n = 0
        for (q = p; q in parent && !(q in member) && q > 1; q = parent[q]) chain[++n] = q
        if (q in member) for (i = 1; i <= n; i++) member[chain[i]] = 1
      }
      for (p in member) print p
    }' | sort -n | while read -r pid; do
    # One gone since ps listed it has no stat: passed over, and the rest still listed.
    read -ra fields <<<"$(stat "$pid")" && [ -n "${fields[19]:-}" ] && echo "$pid ${fields[19]}"
  done
}

describe() { # describe PID: its state, what it waits in, how long it has run and its command
  local fields wchan args
  read -ra fields <<<"$(stat "$1")" && [ -n "${fields[0]:-}" ] || return 0
  wchan=$(cat "/proc/$1/wchan" 2>/dev/null || true)
  args=$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null || true)
  echo "  $1 ${fields[0]} waiting in ${wchan:-?}, running $(ps -o etime= -p "$1" 2>/dev/null | tr -d ' '): ${args:0:300}"
}

signal_all() { # signal_all SIGNAL "PID START" lines: each one that is still the same process
  local sig=$1 pid start fields count=0
  while read -r pid start; do
    [ -n "$pid" ] || continue
    read -ra fields <<<"$(stat "$pid")" || continue
    [ "${fields[19]:-}" = "$start" ] && [ "${fields[0]}" != Z ] || continue
    kill -s "$sig" "$pid" 2>/dev/null && count=$((count + 1))
  done <<<"$2"
  echo "$count"
}

# end_step WHY: ends the step's processes and exits 124.
end_step() {
  trap '' INT TERM HUP
  local found pid
  found=$(step_processes)
  echo "limit: \"$name\" $1; still running:" >&2
  while read -r pid _; do [ -z "$pid" ] || describe "$pid" >&2; done <<<"$found"
  signal_all TERM "$found" >/dev/null
  signal_all CONT "$found" >/dev/null # a stopped process acts on its SIGTERM only once resumed
  local deadline=$((SECONDS + grace))
  while ((SECONDS < deadline)) && [ -n "$(step_processes)" ]; do sleep 0.2; done
  local left
  left=$(signal_all KILL "$(step_processes)")
  if ((left > 0)); then
    echo "limit: ended them (SIGTERM, then SIGKILL to $left left after $grace s)" >&2
  else
    echo "limit: ended them (SIGTERM)" >&2
  fi
  [ -z "$timer" ] || kill "$timer" 2>/dev/null
  wait 2>/dev/null
  exit 124
}

# A job of its own is a process group of its own, led by the job's first process.
set -m
timer=
if [ -t 0 ]; then exec </dev/null; fi
"$@" &
leader=$!
group=$leader
set +m # no job reports on stderr
began=$SECONDS
trap 'end_step "was interrupted after $((SECONDS - began)) s"' INT TERM HUP
sleep "$seconds" >/dev/null 2>&1 &
timer=$!
while :; do
  finished=
  wait -n -p finished "$leader" "$timer"
  status=$?
  [ -n "$finished" ] || continue # a signal came; its trap has run
  if [ "$finished" = "$leader" ]; then
    kill "$timer" 2>/dev/null
    wait "$timer" 2>/dev/null
    exit "$status"
  fi
  end_step "did not end within $seconds s"
done
