#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the 64-bit prefix that scripts/test.sh makes
# for the test run (VELMORA_WINEPREFIX, else WINEPREFIX). The program's exit status is this
# script's. Used as the cross-compiling emulator, so ctest runs the Windows tests through it.
#
#   wine_run.sh [--report] PROGRAM.exe [ARGUMENTS...]
#
# With --report (how ctest runs the tests) a program that ends with a status other than 0 also
# gets one line on standard error naming it, its status and its time, so that a run that failed
# before the program printed anything still says how it ended. Without it the script becomes Wine
# (exec), so that a caller's signals and PID reach Wine itself.
set -euo pipefail
report=0
if [ "${1:-}" = --report ]; then
  report=1
  shift
fi
prefix=${VELMORA_WINEPREFIX:-${WINEPREFIX:-}}
if [ -z "$prefix" ] || [ ! -f "$prefix/system.reg" ]; then
  echo "wine_run.sh: no Wine prefix; run through scripts/test.sh or set VELMORA_WINEPREFIX" \
    "to a prefix made with tests/support/wine_prefix.sh" >&2
  exit 2
fi
export WINEPREFIX=$prefix WINEARCH=win64
# ctest's runs (--report) keep Wine's own error messages, which name why a program could not start.
if ((report)); then
  export WINEDEBUG=${WINEDEBUG:--all,err+all}
else
  export WINEDEBUG=${WINEDEBUG:--all}
fi
# No .NET or HTML engine (nothing here needs them, and Wine would offer to install them), and no
# debugger: a program that crashes ends at once instead of waiting in one.
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# The Linux build's GPU library (scripts/env.sh) means nothing to a Windows program, whose own is
# beside it; VELMORA_WIN_GPU_LIB names another one for it.
if [ -n "${VELMORA_WIN_GPU_LIB:-}" ]; then
  export VELMORA_GPU_LIB=$VELMORA_WIN_GPU_LIB
else
  unset VELMORA_GPU_LIB
fi
# Wine maps a few system areas at fixed addresses before the program starts; now and then the
# kernel's randomised layout had already put something there, and Wine ended the program at once
# ("failed to map the shared user data: c0000018", status 1). Without the randomisation the
# layout is the same at every start. (setarch execs Wine, so the PID stays the same.)
wine=(setarch "$(uname -m)" --addr-no-randomize wine)
if ((report == 0)); then exec "${wine[@]}" "$@"; fi

# ctest ends a test that overruns by killing its whole process tree; a TERM or INT is passed on.
started=$SECONDS
"${wine[@]}" "$@" &
wine_pid=$!
trap 'kill -s TERM "$wine_pid" 2>/dev/null || true' TERM
trap 'kill -s INT "$wine_pid" 2>/dev/null || true' INT
status=0
while :; do
  wait "$wine_pid" && status=0 || status=$?
  # A wait broken by a passed-on signal returns above 128 while Wine still runs.
  kill -0 "$wine_pid" 2>/dev/null || break
done
if ((status != 0)); then
  echo "wine_run.sh: $1 ended with status $status after $((SECONDS - started)) s" >&2
fi
exit "$status"
